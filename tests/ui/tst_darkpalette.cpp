// The window, the Overview, the log and a transfer's progress under a dark
// desktop palette: every text stands out from what is rendered behind it,
// with the skin on and off. Contrast is measured as the ratio of relative
// luminances between a text's colour and the colour that covers most of its
// place in the rendered window.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "OverviewWindow.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"

namespace {

// What readable takes here: WCAG's floor for large text and controls.
constexpr double Readable = 3.0;

QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(45, 45, 48);
    const QColor base(20, 20, 20);
    const QColor text(235, 235, 235);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, QColor(60, 100, 160));
        dark.setColor(group, QPalette::HighlightedText, text);
        dark.setColor(group, QPalette::ToolTipBase, base);
        dark.setColor(group, QPalette::ToolTipText, text);
    }
    return dark;
}

double Luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour that covers most of `area` of `image`.
QColor Dominant(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// The strongest contrast any pixel of `area` has with the colour that covers
// most of it: where only a text is drawn, the text's.
double StrongestContrast(const QImage &image, const QRect &area)
{
    const QColor behind = Dominant(image, area);
    double strongest = 1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, Contrast(QColor::fromRgb(image.pixel(x, y)), behind));
    }
    return strongest;
}

QImage Rendered(QWidget &window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Each visible, enabled control of `window` that shows a text, against what
// is rendered behind it; what fails, as "name: ratio".
QStringList Unreadable(QWidget &window)
{
    const QImage image = Rendered(window);
    const qreal scale = image.devicePixelRatio();
    QStringList failed;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        // A status bar part squeezed to a few pixels shows no text at all.
        if (!w->isVisibleTo(&window) || !w->isEnabled() || w->width() < 24 || w->height() < 8)
            continue;
        bool hasText = false;
        if (auto *label = qobject_cast<QLabel *>(w))
            hasText = !label->text().isEmpty() && label->pixmap().isNull();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            hasText = !button->text().isEmpty();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            hasText = !combo->currentText().isEmpty();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            hasText = !edit->text().isEmpty();
        if (!hasText)
            continue;
        const QRect place(w->mapTo(&window, QPoint(0, 0)) * scale, w->size() * scale);
        // A label draws its text alone: the pixels tell. The others draw
        // frames and marks too, and their text in their palette's colour.
        const double ratio =
            qobject_cast<QLabel *>(w)
                ? StrongestContrast(image, place)
                : Contrast(w->palette().color(QPalette::Active, w->foregroundRole()), Dominant(image, place));
        if (ratio < Readable)
            failed << QStringLiteral("%1 (%2): %3")
                          .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                          .arg(ratio, 0, 'f', 2);
    }
    return failed;
}

} // namespace

class TestDarkPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void readable_data();
    void readable();
    void progressBar_data();
    void progressBar();

private:
    void CheckLog(TLogoAppForm &w);

    QPalette m_before;
};

void TestDarkPalette::initTestCase()
{
    m_before = QApplication::palette();
    QApplication::setPalette(DarkPalette());
}

void TestDarkPalette::init()
{
    QSettings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config")).clear();
}

void TestDarkPalette::cleanupTestCase()
{
    QApplication::setPalette(m_before);
}

void TestDarkPalette::readable_data()
{
    QTest::addColumn<bool>("skin");
    QTest::newRow("skin on") << true;
    QTest::newRow("skin off") << false;
}

void TestDarkPalette::readable()
{
    QFETCH(bool, skin);
#ifdef Q_OS_WIN
    // Windows' own style draws its light faces whatever the palette says,
    // and gives this Qt no dark palette of its own to draw them with.
    if (!skin)
        QSKIP("the native Windows style does not follow a dark palette");
#endif
    TLogoAppForm w;
    auto *showSkin = w.findChild<QAction *>(QStringLiteral("ShowSkinMenu"));
    QVERIFY(showSkin);
    if (showSkin->isChecked() != skin)
        showSkin->trigger();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList failed = Unreadable(w);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral("; "))));

    // Every cell and header of the Overview, which the skin gives its colours.
    if (!skin)
        return CheckLog(w);
    OverviewWindow &overview = w.Overview();
    overview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overview));
    QTableWidget *table = overview.Table();
    const QImage shown = Rendered(overview);
    int cells = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            if (!item || item->text().isEmpty())
                continue;
            const QRect cell = table->visualItemRect(item);
            if (!table->viewport()->rect().contains(cell))
                continue;
            ++cells;
            // Inside the grid lines, only the cell's text is drawn.
            const QRect inner = cell.adjusted(2, 2, -2, -2);
            const QRect place(table->viewport()->mapTo(&overview, inner.topLeft()) * shown.devicePixelRatio(),
                              inner.size() * shown.devicePixelRatio());
            const double ratio = StrongestContrast(shown, place);
            if (ratio < Readable)
                failed
                    << QStringLiteral("%1 at %2,%3: %4").arg(item->text()).arg(row).arg(column).arg(ratio, 0, 'f', 2);
        }
    }
    QVERIFY(cells > 0);
    // And the headers of its columns and rows.
    for (QHeaderView *header : {table->horizontalHeader(), table->verticalHeader()}) {
        const int count = header->count();
        for (int section = 0; section < count; ++section) {
            const int at = header->sectionViewportPosition(section);
            const int size = header->sectionSize(section);
            const QRect inside = header->orientation() == Qt::Horizontal
                                     ? QRect(at + 3, 3, size - 6, header->height() - 6)
                                     : QRect(3, at + 3, header->width() - 6, size - 6);
            if (!header->viewport()->rect().contains(inside) || inside.width() < 8)
                continue;
            const QRect place(header->viewport()->mapTo(&overview, inside.topLeft()) * shown.devicePixelRatio(),
                              inside.size() * shown.devicePixelRatio());
            const double ratio = StrongestContrast(shown, place);
            if (ratio < Readable)
                failed << QStringLiteral("header %1: %2")
                              .arg(table->model()->headerData(section, header->orientation()).toString())
                              .arg(ratio, 0, 'f', 2);
        }
    }
    failed << Unreadable(overview);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral("; "))));

    CheckLog(w);
}

// The log's commands, replies and refusals on the log's own background,
// with the skin and without.
void TestDarkPalette::CheckLog(TLogoAppForm &w)
{
    TLogDlog &log = w.Log();
    log.LogText(LogColor::Black, "<SY,VQ/>", QTime(8, 0));
    log.LogText(LogColor::Green, "<sy,vq,1.05/>", QTime(8, 0));
    log.LogText(LogColor::Red, "<sy,k!/>", QTime(8, 0));
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    const QImage logged = Rendered(log);
    QWidget *viewport = log.Edit()->viewport();
    const QRect area(viewport->mapTo(&log, QPoint(0, 0)) * logged.devicePixelRatio(),
                     viewport->size() * logged.devicePixelRatio());
    const QColor behind = Dominant(logged, area);
    for (const QColor &text : {QColor(0, 0, 0), QColor(0, 128, 0), QColor(255, 0, 0)})
        QVERIFY2(
            Contrast(text, behind) >= Readable,
            qPrintable(QStringLiteral("%1 on %2: %3").arg(text.name(), behind.name()).arg(Contrast(text, behind))));
    const QStringList failed = Unreadable(log);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral("; "))));
}

void TestDarkPalette::progressBar_data()
{
    QTest::addColumn<bool>("skin");
    QTest::addColumn<int>("value");
    QTest::newRow("skin on, at the start") << true << 0;
    QTest::newRow("skin on, done") << true << 100;
    QTest::newRow("skin off, at the start") << false << 0;
    QTest::newRow("skin off, done") << false << 100;
}

// A progress bar as the transfer's dialog shows one: its percentage, the
// only thing drawn in the middle of the bar, stands out from the bar.
void TestDarkPalette::progressBar()
{
    QFETCH(bool, skin);
#ifdef Q_OS_WIN
    // Windows' own style draws its light faces whatever the palette says,
    // and gives this Qt no dark palette of its own to draw them with.
    if (!skin)
        QSKIP("the native Windows style does not follow a dark palette");
#endif
    QFETCH(int, value);
    TLogoAppForm w;
    auto *showSkin = w.findChild<QAction *>(QStringLiteral("ShowSkinMenu"));
    if (showSkin->isChecked() != skin)
        showSkin->trigger();
    QDialog dialog(&w);
    auto *bar = new QProgressBar(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(bar);
    bar->setRange(0, 100);
    bar->setValue(value);
    bar->setTextVisible(true);
    dialog.resize(300, 60);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = Rendered(dialog);
    const qreal scale = image.devicePixelRatio();
    const QRect place(bar->mapTo(&dialog, QPoint(0, 0)) * scale, bar->size() * scale);
    const QString percent = bar->text();
    const int textWidth = bar->fontMetrics().horizontalAdvance(percent) * scale;
    // The middle of the bar, where the percentage is drawn.
    const QRect middle(place.center().x() - textWidth, place.top() + 3 * scale, 2 * textWidth,
                       place.height() - 6 * scale);
    const double ratio = StrongestContrast(image, middle);
    QVERIFY2(ratio >= Readable, qPrintable(QStringLiteral("%1: %2").arg(percent).arg(ratio)));
}

QVR_TEST_MAIN(TestDarkPalette)
#include "tst_darkpalette.moc"
