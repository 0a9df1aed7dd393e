#pragma once

#include <memory>

#include <QDialog>

#include "QvrVersion.h"

namespace Ui {
class TAboutBox;
}

// The About box, shown modally from the Help menu. Whatever opens it, the
// version shown is the program's own, set afresh each time.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char *ProgramVersion = "V" QVR1_VERSION;

    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TAboutBox> m_ui;
};
