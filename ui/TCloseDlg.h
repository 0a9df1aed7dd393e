#pragma once

#include <memory>

#include <QDialog>
#include <QMessageBox>

namespace Ui {
class TCloseDlg;
}

// "Save Changes Before Closing?" asked by the close request while the
// configuration has unsaved changes. exec() answers QMessageBox::Yes, No or
// Cancel; Escape and the title bar's close answer Cancel.
class TCloseDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TCloseDlg(QWidget *parent = nullptr);
    ~TCloseDlg() override;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TCloseDlg> m_ui;
};
