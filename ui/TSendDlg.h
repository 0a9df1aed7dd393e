#pragma once

#include <memory>

#include <QDialog>
#include <QMessageBox>

namespace Ui {
class TSendDlg;
}

// "Send All Parameters to the QVR-1?" asked before Send All. exec() answers
// QMessageBox::Ok or Cancel; only Ok lets the transfer go ahead. Escape and
// the title bar's close answer Cancel.
//
// Its "Verify" box says whether a Send All or Send Changes is followed by a
// read of the mixer and a comparison with what was sent; the choice is kept
// in the settings ("Verify") from one run to the next.
class TSendDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TSendDlg(QWidget *parent = nullptr);
    ~TSendDlg() override;

    bool Verify() const;
    void SetVerify(bool verify);

signals:
    // The Verify box was ticked or cleared, here or through SetVerify.
    void VerifyChanged(bool verify);

public slots:
    void OKBtnClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TSendDlg> m_ui;
};
