// The program's forms on a 1280 x 1024 screen, with the skin on and off:
// every caption of a small form gets the room it asks for, no control lies
// outside its window, the forms that place themselves lie on the screen,
// and none is smaller than it was drawn. The main window starts on the
// screen, and at its minimum size, which fits the screen, every caption of
// the pages (labels, check boxes, buttons, group box titles) gets the room
// it asks for and every control lies inside its page; a page scrolls only
// where the screen has no more room to give. The same checks run again at
// the scale factors 1.5 and 2, where the screen holds only 853 x 683 and
// 640 x 512 of the program's pixels.

#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "ConfigPages.h"
#include "OffscreenScreen.h"
#include "PortsNowhere.h"
#include "SettingsStore.h"
#include "StatusLabel.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"

namespace {

const char ScaleVariable[] = "QVR1_LAYOUT_SCALE";

QString Describe(const QWidget *widget, const QRect &rect)
{
    return QStringLiteral("%1 %2 at %3,%4 %5x%6")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

bool IsCaption(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLabel *>(widget);
}

// Buttons and labels given less room than they ask for: a cut caption.
QStringList Clipped(const QWidget *window)
{
    QStringList clipped;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || !IsCaption(widget))
            continue;
        const QSize hint = widget->sizeHint();
        if (widget->width() < hint.width() || widget->height() < hint.height())
            clipped << Describe(widget, widget->geometry())
                           + QStringLiteral(" asks for %1x%2").arg(hint.width()).arg(hint.height());
    }
    return clipped;
}

// Group boxes whose title, where the look puts it, is cut or reaches past
// the box.
QStringList CutTitles(const QWidget *window)
{
    QStringList cut;
    for (const QGroupBox *box : window->findChildren<QGroupBox *>()) {
        if (!box->isVisibleTo(window) || box->title().isEmpty())
            continue;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const int text = box->fontMetrics().horizontalAdvance(box->title());
        if (title.width() < text || !box->rect().contains(title))
            cut << Describe(box, box->geometry())
                       + QStringLiteral(" shows its title \"%1\" (%2 px) in %3,%4 %5x%6")
                             .arg(box->title())
                             .arg(text)
                             .arg(title.x())
                             .arg(title.y())
                             .arg(title.width())
                             .arg(title.height());
    }
    return cut;
}

// The page a scroll area shows, when `widget` lies on one.
const QWidget *ScrolledPage(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (const auto *area = qobject_cast<const QScrollArea *>(w))
            return area->widget() && area->widget()->isAncestorOf(widget) ? area->widget() : nullptr;
    }
    return nullptr;
}

// Shown controls reaching past the window's edge, or past the page that
// holds them where the page scrolls, and captions reaching past the frame
// or panel that holds them.
QStringList Outside(const QWidget *window)
{
    QStringList outside;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || widget->isWindow())
            continue;
        // A page can be larger than what shows of it: its scroll bars reach
        // the rest. The scroll area itself must lie in the window.
        if (const auto *area = qobject_cast<const QScrollArea *>(widget->parentWidget()->parentWidget());
            area && area->widget() == widget)
            continue;
        const QWidget *page = ScrolledPage(widget);
        const QWidget *room = page ? page : window;
        const QRect inRoom(widget->mapTo(room, QPoint(0, 0)), widget->size());
        if (!room->rect().contains(inRoom))
            outside << Describe(widget, inRoom) + QStringLiteral(" outside ")
                           + (page ? page->objectName() : QStringLiteral("the window"));
        else if (IsCaption(widget) && !widget->parentWidget()->contentsRect().contains(widget->geometry()))
            outside << Describe(widget, widget->geometry()) + QStringLiteral(" outside ")
                           + widget->parentWidget()->objectName();
    }
    return outside;
}

QString OffScreen(const QWidget *window)
{
    const QRect screen = window->screen()->availableGeometry();
    if (screen.contains(window->frameGeometry()))
        return QString();
    return Describe(window, window->frameGeometry())
           + QStringLiteral(" on a screen of %1x%2").arg(screen.width()).arg(screen.height());
}

// Pages that scroll in a direction in which the window could still grow on
// its screen from where it lies: they were given less room than it has.
QStringList ScrollsWithRoomLeft(const QWidget *window)
{
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize screen(available.right() - qMax(frame.left(), available.left()) + 1,
                       available.bottom() - qMax(frame.top(), available.top()) + 1);
    const QSize outer = frame.size();
    QStringList scrolls;
    for (const QScrollArea *area : window->findChildren<QScrollArea *>()) {
        if (!area->isVisibleTo(window) || !area->widget())
            continue;
        const QSize page = area->widget()->size();
        const QSize shown = area->viewport()->size();
        if ((page.width() > shown.width() && outer.width() < screen.width())
            || (page.height() > shown.height() && outer.height() < screen.height()))
            scrolls << Describe(area->widget(), area->widget()->geometry())
                           + QStringLiteral(" scrolls in %1x%2 of a window of %3x%4")
                                 .arg(shown.width())
                                 .arg(shown.height())
                                 .arg(outer.width())
                                 .arg(outer.height());
    }
    return scrolls;
}

} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowStartsOnScreen_data();
    void mainWindowStartsOnScreen();
    void forms_data();
    void forms();
    void mainWindowAtMinimum_data();
    void mainWindowAtMinimum();
    void atScale_data();
    void atScale();
    void statusBarParts();
    void cleanup();
    void cleanupTestCase();

private:
    void SetSkin(bool on);

    std::unique_ptr<TLogoAppForm> m_window;
};

void TestLayouts::initTestCase()
{
    QSettings store = SettingsStore();
    store.clear();
    PointEveryPortNowhere(store);

    // The program's own window with its own forms: they are made while the
    // skin is on and must still fit once it is switched off and on again.
    m_window = std::make_unique<TLogoAppForm>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The parts of the status bar with long texts, in a window at its minimum
// width and at the width of the screen: each lies inside the bar beside the
// others, keeps its whole text, and shows it whole or cut with an ellipsis;
// a hint shown in the bar has room beside them.
void TestLayouts::statusBarParts()
{
    SetSkin(true);
    const QStringList names{QStringLiteral("TransferOutcomeLabel"), QStringLiteral("MixerStateLabel"),
                            QStringLiteral("ConnectionStatusLabel"), QStringLiteral("FileStatusLabel")};
    const QString longText = QStringLiteral("Send Changes: Zone 3, Zone 4, Group 1 sent: 28 commands, all answered. "
                                            "/home/installer/sites/the-grand-hotel/ballroom-and-bar.qvx");
    QList<StatusLabel *> parts;
    for (const QString &name : names) {
        auto *part = m_window->findChild<StatusLabel *>(name);
        QVERIFY2(part, qPrintable(name));
        part->setText(longText + QLatin1Char(' ') + name);
        parts << part;
    }
    const QSize widths[] = {m_window->minimumSize(),
                            QSize(m_window->screen()->availableGeometry().width() - 40, m_window->minimumHeight())};
    for (const QSize &size : widths) {
        m_window->resize(size);
        QStatusBar *bar = m_window->statusBar();
        QTRY_COMPARE(bar->width(), m_window->width());
        bar->layout()->activate();
        for (int i = 0; i < parts.size(); ++i) {
            const StatusLabel *part = parts[i];
            QVERIFY2(part->isVisible(), qPrintable(part->objectName()));
            QVERIFY2(bar->rect().contains(part->geometry()), qPrintable(Describe(part, part->geometry())));
            for (int j = i + 1; j < parts.size(); ++j)
                QVERIFY2(!part->geometry().intersects(parts[j]->geometry()),
                         qPrintable(Describe(part, part->geometry()) + QStringLiteral(" overlaps ")
                                    + Describe(parts[j], parts[j]->geometry())));
            QCOMPARE(part->text(), longText + QLatin1Char(' ') + names[i]);
            const QString shown = part->ShownText();
            QVERIFY2(shown == part->text() || (shown.endsWith(QChar(0x2026)) && shown.size() < part->text().size()),
                     qPrintable(part->objectName() + QStringLiteral(" shows ") + shown));
        }
        // At the minimum width nothing has room for all of that.
        if (size == m_window->minimumSize())
            QVERIFY(parts.front()->ShownText() != parts.front()->text());

        // A hint or message hides the outcome; the permanent parts leave
        // it room all the same.
        bar->showMessage(QStringLiteral("Load settings from QVR-1"));
        bar->layout()->activate();
        QTRY_VERIFY(!parts.front()->isVisible());
        const int messageRoom = parts[1]->geometry().left();
        QVERIFY2(messageRoom >= bar->fontMetrics().horizontalAdvance(bar->currentMessage()),
                 qPrintable(QStringLiteral("%1 px for the message").arg(messageRoom)));
        bar->clearMessage();
    }
    for (StatusLabel *part : parts)
        part->clear();
}

void TestLayouts::cleanup()
{
    QAction *logItem = m_window->findChild<QAction *>(QStringLiteral("LogWindowMenuItem"));
    if (logItem->isChecked())
        logItem->trigger();
    for (QDialog *dialog : m_window->findChildren<QDialog *>())
        dialog->hide();
}

void TestLayouts::cleanupTestCase()
{
    m_window.reset();
}

void TestLayouts::SetSkin(bool on)
{
    QAction *item = m_window->findChild<QAction *>(QStringLiteral("ShowSkinMenu"));
    QVERIFY(item);
    if (item->isChecked() != on)
        item->trigger();
    QCOMPARE(m_window->IsSkinOn(), on);
}

void TestLayouts::mainWindowStartsOnScreen_data()
{
    QTest::addColumn<bool>("skin");
    QTest::newRow("skin on") << true;
    QTest::newRow("skin off") << false;
}

// A first start (no stored place) with the skin as stored: the window lies
// on the screen, and where the screen has room its client area is at least
// the size it was drawn at. The test's own window is such a start with the
// skin on, as long as nothing has run before; another one starts with it
// off.
void TestLayouts::mainWindowStartsOnScreen()
{
    QFETCH(bool, skin);

    std::unique_ptr<TLogoAppForm> started;
    TLogoAppForm *window = m_window.get();
    if (!skin) {
        QSettings store = SettingsStore();
        store.remove(QStringLiteral("Xpos"));
        store.remove(QStringLiteral("Ypos"));
        store.setValue(QStringLiteral("Skin"), 0);
        store.sync();
        started = std::make_unique<TLogoAppForm>();
        window = started.get();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    QCOMPARE(window->IsSkinOn(), skin);
    QCOMPARE(OffScreen(window), QString());
    const QSize screen = window->screen()->availableGeometry().size();
    const QSize drawn(TLogoAppForm::ClientWidth, TLogoAppForm::ClientHeight);
    const QSize client = window->centralWidget()->size();
    if (window->minimumSizeHint().expandedTo(drawn + QSize(0, window->height() - client.height())).boundedTo(screen)
        != screen)
        QVERIFY2(client.width() >= drawn.width() && client.height() >= drawn.height(),
                 qPrintable(Describe(window->centralWidget(), window->centralWidget()->geometry())));
    if (!started)
        return;
    QVERIFY(started->close());
    started.reset();
    // That window's skin was set for the whole program: give the test's own
    // window its own back.
    QAction *item = m_window->findChild<QAction *>(QStringLiteral("ShowSkinMenu"));
    item->trigger();
    item->trigger();
}

void TestLayouts::forms_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QSize>("drawn");
    // The View menu places the log by the main window's size, which can be
    // wider than a small screen; that rule has its own tests.
    QTest::addColumn<bool>("placedOnScreen");
    QTest::addColumn<bool>("skin");

    const struct
    {
        const char *Form;
        QSize Drawn;
        bool PlacedOnScreen;
    } forms[] = {
        {"TAboutBox", QSize(295, 258), true}, {"TCloseDlg", QSize(313, 121), true}, {"TSendDlg", QSize(313, 138), true},
        {"THelpForm", QSize(509, 298), true}, {"TLogDlog", QSize(522, 393), false},
    };
    for (const bool skin : {true, false}) {
        for (const auto &form : forms)
            QTest::addRow("%s, skin %s", form.Form, skin ? "on" : "off")
                << QString::fromLatin1(form.Form) << form.Drawn << form.PlacedOnScreen << skin;
    }
}

void TestLayouts::forms()
{
    QFETCH(QString, form);
    QFETCH(QSize, drawn);
    QFETCH(bool, placedOnScreen);
    QFETCH(bool, skin);

    SetSkin(skin);
    QAction *logItem = m_window->findChild<QAction *>(QStringLiteral("LogWindowMenuItem"));
    QDialog *dialog = form == QLatin1String("TLogDlog") ? &m_window->Log() : m_window->findChild<QDialog *>(form);
    QVERIFY(dialog);
    // The log comes up the way the user brings it up, through the View menu,
    // which brings it back on the screen when its place lies off it.
    if (dialog == &m_window->Log())
        logItem->trigger();
    else
        dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    QTRY_VERIFY2(Clipped(dialog).isEmpty(), qPrintable(Clipped(dialog).join(QStringLiteral("; "))));
    QVERIFY2(Outside(dialog).isEmpty(), qPrintable(Outside(dialog).join(QStringLiteral("; "))));
    if (placedOnScreen)
        QCOMPARE(OffScreen(dialog), QString());
    QVERIFY2(dialog->width() >= drawn.width() && dialog->height() >= drawn.height(),
             qPrintable(Describe(dialog, dialog->geometry())));
    // Fixed: however large the face made it, the user cannot resize it.
    QCOMPARE(dialog->minimumSize(), dialog->size());
    QCOMPARE(dialog->maximumSize(), dialog->size());
}

void TestLayouts::mainWindowAtMinimum_data()
{
    QTest::addColumn<bool>("skin");
    QTest::newRow("skin on") << true;
    QTest::newRow("skin off") << false;
}

void TestLayouts::mainWindowAtMinimum()
{
    QFETCH(bool, skin);

    SetSkin(skin);
    auto *pages = m_window->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QVERIFY(pages);
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        // A page shown for the first time is polished now, and a skin just
        // switched reaches the hidden pages late: shrink the window again
        // whenever what they need changes the minimum, until the layout has
        // caught up with them.
        const auto faults = [this] {
            // The minimum the layout sets is the one of its last pass: a
            // size hint that grew since (a control polished late) counts
            // only once it has run again.
            m_window->layout()->activate();
            m_window->resize(m_window->minimumSize());
            QStringList found;
            if (m_window->size() != m_window->minimumSize())
                found << Describe(m_window.get(), m_window->geometry()) + QStringLiteral(" is not at its minimum");
            if (const QString off = OffScreen(m_window.get()); !off.isEmpty())
                found << off;
            found << ScrollsWithRoomLeft(m_window.get()) << Outside(m_window.get()) << Clipped(&m_window->Pages())
                  << CutTitles(&m_window->Pages());
            return found;
        };
        QTRY_VERIFY2(faults().isEmpty(),
                     qPrintable(pages->tabText(page) + QStringLiteral(": ") + faults().join(QStringLiteral("; "))));
    }
}

void TestLayouts::atScale_data()
{
    QTest::addColumn<QByteArray>("scale");
    if (qEnvironmentVariableIsSet(ScaleVariable))
        return;
    QTest::newRow("1.5") << QByteArray("1.5");
    QTest::newRow("2") << QByteArray("2");
}

// A scale factor is fixed for the life of the application object: the checks
// above run again in a process of their own for each.
void TestLayouts::atScale()
{
    QFETCH(QByteArray, scale);

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ScaleVariable), QString::fromLatin1(scale));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("mainWindowStartsOnScreen"), QStringLiteral("forms"), QStringLiteral("mainWindowAtMinimum")});
    QVERIFY(run.waitForFinished(300000));
    const QByteArray output = run.readAll();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
}

// The platform is set up before the application object exists.
static int RunLayouts(int argc, char *argv[])
{
    // In the working folder (OffscreenScreen.h says why).
    QTemporaryDir dir(QStringLiteral("screens-XXXXXX"));
    if (!UseOffscreenScreen(dir, "desk", {1280, 1024}))
        return 2;
    if (qEnvironmentVariableIsSet(ScaleVariable))
        qputenv("QT_SCALE_FACTOR", qgetenv(ScaleVariable));

    QApplication app(argc, argv);
    TestLayouts test;
    return QTest::qExec(&test, argc, argv);
}
QVR_TEST_PROGRAM(RunLayouts)

#include "tst_layouts.moc"
