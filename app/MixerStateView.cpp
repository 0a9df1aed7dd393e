/*
 * Compares the pages' configuration with what the mixer is known to hold, part by part, and puts
 * the outcome on the selector lists, the status bar and the Overview. A heard line or a forget
 * goes to the memory first and then through the same full redraw. The configuration, mixer state
 * and pages are held by reference, so they must outlive this object.
 */
#include "MixerStateView.h"

#include <QStatusBar>

#include "ConfigPages.h"
#include "ConfigPart.h"
#include "DeviceConfig.h"
#include "MixerState.h"
#include "OverviewWindow.h"
#include "StatusLabel.h"

MixerStateView::MixerStateView(const DeviceConfig &config, MixerState &mixer, ConfigPages &pages, QStatusBar &bar,
                               QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_mixer(mixer)
    , m_memory(mixer)
    , m_pages(pages)
    , m_label(new StatusLabel(QStringLiteral("MixerStateLabel"), &bar))
    , m_sinceLabel(new StatusLabel(QStringLiteral("MixerKnownSinceLabel"), &bar))
{
    bar.addPermanentWidget(m_label);
    m_label->SetMostShare(0.32);
    bar.addPermanentWidget(m_sinceLabel);
    m_sinceLabel->SetMostShare(0.12);
    // "since 14:05" stays whole.
    m_sinceLabel->SetLeast(14);
}

void MixerStateView::LineHeard(const TransferReport &line)
{
    m_memory.LineHeard(line);
    Show();
}

void MixerStateView::Show()
{
    QStringList outputs;
    QStringList inputs;
    QStringList differing;
    for (const ConfigPart &part : MixerState::Parts()) {
        QString note;
        // Unknown is tested first, so a part nothing is known of is not said to differ.
        if (!m_mixer.IsKnown(part))
            note = QStringLiteral("What the QVR-1 holds here is not known");
        else if (m_mixer.Differs(m_config, part))
            note = QStringLiteral("Differs from what the QVR-1 holds");
        switch (part.Kind) {
        case ConfigPart::Kind::Output:
            // Empty notes go in too, one entry per output in the order of Parts(): if only the
            // third differs, its note is still at index 2.
            outputs << note;
            if (!note.isEmpty())
                differing << PartPhrase(part);
            break;
        case ConfigPart::Kind::Input:
            inputs << note;
            if (!note.isEmpty())
                differing << PartPhrase(part);
            break;
        // A system part gets no mark on the lists; its note only adds it to the tooltip.
        case ConfigPart::Kind::System:
            if (!note.isEmpty())
                differing << PartPhrase(part);
            break;
        }
    }
    m_pages.ShowMixerMarks(outputs, inputs);
    m_memory.Follow();
    const QString since = m_memory.KnownSince();
    // The short text is the last two words: "known since 14:05" would become "since 14:05".
    m_sinceLabel->SetTexts(since, since.section(QLatin1Char(' '), -2));
    m_sinceLabel->setVisible(!since.isEmpty());
    const QString summary = m_memory.Summary(m_config);
    m_label->SetTexts(summary, m_memory.ShortSummary(m_config));
    // The whole words, and where the pages differ from the mixer.
    m_label->setToolTip(m_mixer.AnyKnown() && !differing.isEmpty()
                            ? summary + QStringLiteral(": ") + differing.join(QStringLiteral(", "))
                            : summary);

    // Null until SetOverview() is called; the marks and labels are already up to date here.
    if (!m_overview)
        return;
    OverviewWindow::MixerView view;
    view.Held = m_mixer.Held();
    view.KnownSince = since;
    const auto known = [this](const ConfigPart &part) {
        if (!m_mixer.IsKnown(part))
            return OverviewWindow::Known::Nothing;
        return m_mixer.IsWhole(part) ? OverviewWindow::Known::Whole : OverviewWindow::Known::AllReported;
    };
    for (int o = 0; o < OutputCount; ++o)
        view.Outputs[size_t(o)] = known(ConfigPart::Output(o));
    for (int i = 0; i < InputCount; ++i)
        view.Inputs[size_t(i)] = known(ConfigPart::Input(i));
    m_overview->Update(view);
}

void MixerStateView::Forget(MixerMemory::Forgot why)
{
    m_memory.Forget(why);
    Show();
}
