#pragma once

#include <memory>

#include <QDialog>
#include <QStringList>

namespace Ui {
class TCompareDlg;
}

// The differences between the pages and what was just read from the mixer,
// one setting a line, with three ways out: take the mixer's values into the
// pages, send the pages' differences, or close. With no difference only
// Close is offered. exec() answers one of Choice; Escape and the title
// bar's close answer Close.
class TCompareDlg : public QDialog
{
    Q_OBJECT

public:
    enum Choice
    {
        Close = 0,
        TakeMixerValues,
        SendPageValues,
    };

    explicit TCompareDlg(QWidget *parent = nullptr);
    ~TCompareDlg() override;

    // `summary` heads the list ("The QVR-1 holds exactly what was sent.").
    void SetComparison(const QString &summary, const QStringList &differences);
    // Without the mixer's ways out (a comparison with a file, where there
    // is nothing to take or send), only Close is offered.
    void SetMixerWays(bool offered);
    QString Summary() const;
    QStringList Differences() const;

public slots:
    void reject() override;

private:
    std::unique_ptr<Ui::TCompareDlg> m_ui;
    bool m_mixerWays = true;
};
