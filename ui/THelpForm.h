#pragma once

#include <memory>

#include <QDialog>
#include <QStringList>

namespace Ui {
class THelpForm;
}

// The help window: modeless, beside the main window. Closing it, by its
// button or the title bar, only hides it; showing it again shows the same
// text.
class THelpForm : public QDialog
{
    Q_OBJECT

public:
    explicit THelpForm(QWidget *parent = nullptr);
    ~THelpForm() override;

    // The help text, one entry per line of the box.
    static const QStringList &HelpLines();

public slots:
    void CloseHelpButtonClick();

private:
    std::unique_ptr<Ui::THelpForm> m_ui;
};
