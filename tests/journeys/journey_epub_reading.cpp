// Reading an EPUB book: the library shows its cover, a click opens it, its pages are counted so the
// slider spans every screen page of the book, clicks at the right edge of the page turn screen
// pages and the slider follows; the place read to is stored while reading and, after the process
// is killed, the book opens there again. In More > Reading Style a larger text size counts the book
// again over more screen pages while the dialog shows, and the chosen font takes the tick.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Orchard Reading");
const QString kAuthor = QStringLiteral("Mara Quill");
const QColor kCover(40, 150, 90);
constexpr int kSpinePages = 5; // the cover and four chapters

// Chapters of many sentences, each several screen pages long.
vltest::JourneyBookSpec book()
{
    vltest::JourneyBookSpec spec { .title = kTitle, .pages = kSpinePages, .cover = kCover };
    spec.lines.clear();
    spec.lines << QStringLiteral("Chapter %1 opens in the orchard at dawn.");
    for (int i = 0; i < 250; ++i)
        spec.lines
            << QStringLiteral("The keeper walks row %1 of the quince trees and counts the fruit.").arg(i + 1);
    return spec;
}

// The reader's page slider once the pages are counted: it spans more than the spine pages.
const Screen::Slider *countedSlider(const Screen &s)
{
    for (const Screen::Slider &slider : s.sliders)
        if (slider.minimum == 1 && slider.maximum > kSpinePages)
            return &slider;
    return nullptr;
}

QString sliders(const Screen &s)
{
    QString out;
    for (const Screen::Slider &slider : s.sliders)
        out += QStringLiteral(" slider %1..%2 at %3")
                   .arg(slider.minimum)
                   .arg(slider.maximum)
                   .arg(slider.value);
    return out;
}

// The reader bar's More button, at the bar's right end.
QPoint moreButton(const Screen &s)
{
    return QPoint(s.host.right() - 22, s.host.top() + 20);
}

// The reading style dialog's size buttons, both titled "A": the larger text's on the right.
QRect sizeButton(const Screen &s, bool larger)
{
    QRect found;
    for (const Screen::Label &label : s.labels)
        if (label.text.trimmed() == QLatin1String("A")
            && (found.isEmpty() || (larger ? label.rect.x() > found.x() : label.rect.x() < found.x())))
            found = label.rect;
    return found;
}

const QString kDefaultFont = QStringLiteral("Helvetica Neue");

// The font row `font` shows its tick: tinted pixels at the row's right end.
bool ticked(const QImage &shot, const Screen &s, const QString &font)
{
    const QRect row = s.label(font);
    if (row.isEmpty())
        return false;
    const QRect end(row.right() + 20, row.top(), 200, row.height());
    return vltest::tintedPixels(shot, end) > 10;
}

int sliderValue(const Screen &s)
{
    const Screen::Slider *slider = countedSlider(s);
    return slider ? qRound(slider->value) : 0;
}

} // namespace

TEST(Journey, AnEpubOpensFromItsCoverTurnsScreenPagesAndKeepsItsPlace)
{
    Journey j("epub_reading");
    ASSERT_TRUE(j.addBook("orchard-reading.epub", vltest::journeyEpub(book(), kAuthor)));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // The library shows the book's cover; a click on it opens the book at its cover page.
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle, kCover)) << j.screen().describe().toStdString();
    Screen s = j.screen();
    const QRect reader = vltest::readerArea(s);
    ASSERT_FALSE(reader.isEmpty()) << s.describe().toStdString();
    ASSERT_TRUE(j.waitForShot("epub-opened", [&](const QImage &shot) {
        return vltest::pixelsOf(shot, reader, kCover) > 20000;
    })) << "the cover page shows in the reader";

    // Counting ends: the slider spans every screen page, more than the spine pages.
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return countedSlider(shown) != nullptr; }, 60000, &s))
        << "the pages are counted: " << s.describe().toStdString() << sliders(s).toStdString();
    EXPECT_GT(qRound(countedSlider(s)->maximum), kSpinePages * 2)
        << "each chapter spans several screen pages";

    // The tool bar's Layout flips the pages side by side (they scroll down at first); the book is
    // counted again for its columns.
    const QRect layoutButton = s.label(QStringLiteral("Layout"));
    ASSERT_FALSE(layoutButton.isEmpty()) << s.describe().toStdString();
    j.click(layoutButton.center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return countedSlider(shown) == nullptr; }, 10000))
        << "counting starts again";
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return countedSlider(shown) != nullptr; }, 60000, &s))
        << "the columns are counted: " << s.describe().toStdString() << sliders(s).toStdString();
    int total = qRound(countedSlider(s)->maximum);

    // Clicks at the right edge of the page turn one screen page each; the slider follows, and the
    // chapter's text shows. Each click follows as soon as the slider moved: one soon after another
    // is another turn, not a double click selecting a word.
    const QPoint rightEdge(s.host.right() - s.host.width() / 20, reader.center().y());
    int value = sliderValue(s);
    for (int turn = 0; turn < 4; ++turn) {
        j.click(rightEdge);
        int now = 0;
        ASSERT_TRUE(j.waitForScreen(
            [&](const Screen &shown) {
                now = sliderValue(shown);
                return now > value;
            },
            Journey::kWaitMs, &s))
            << "click " << turn + 1 << " turns past screen page " << value << ": "
            << s.describe().toStdString();
        value = now;
    }
    EXPECT_EQ(qRound(countedSlider(s)->maximum), total) << "the pages shown are the pages counted";

    // The columns fill the page from top to bottom (laid out for the view, not for a smaller
    // first size of the web engine).
    QRect lowerHalf = reader;
    lowerHalf.setTop(reader.center().y());
    QImage turned;
    ASSERT_TRUE(j.waitForShot("epub-turned", [&](const QImage &shot) {
        turned = shot;
        return vltest::darkPixels(shot, lowerHalf) > 3000 && vltest::pixelsOf(shot, reader, kCover) < 1000;
    })) << "a page of the chapter's text shows, filling the page";
    // The page's right column: the lines it shows tell this screen page from the others.
    QRect rightHalf = reader;
    rightHalf.setLeft(reader.center().x());
    const qsizetype rightLines = vltest::textBands(turned, rightHalf).size();

    // The place is on disk a few seconds after the pages stop turning; then the process dies.
    // The chapter (spine page 2) starts at screen page 2, after the one-page cover.
    const QString shown = QStringLiteral("2|%1").arg(value - 2);
    EXPECT_TRUE(
        j.waitForRows(QStringLiteral("SELECT currpage, CAST(currpageoff AS INTEGER) FROM e_BookConfig"),
            [&](const QStringList &rows) { return rows.value(0) == shown; }))
        << "the place read to is stored while reading: "
        << j.rows(QStringLiteral("SELECT currpage, CAST(currpageoff AS INTEGER) FROM e_BookConfig"))
               .join(',')
               .toStdString();
    const QStringList place
        = j.rows(QStringLiteral("SELECT currpage, CAST(currpageoff AS INTEGER) FROM e_BookConfig"));
    j.kill();
    ASSERT_EQ(place.size(), 1);

    // The next start: the book opens from its cover at the screen page it was read to.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(!j.waitForLabel(QStringLiteral("Table of Contents"), 15000).isEmpty()
        || vltest::clickCover(j, kTitle))
        << j.screen().describe().toStdString();
    int reopened = 0;
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            reopened = sliderValue(shown);
            return reopened == value;
        },
        60000, &s))
        << "the book opens at screen page " << value << ", not " << reopened << ": "
        << s.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("epub-reopened", [&](const QImage &shot) {
        return vltest::darkPixels(shot, reader) > 3000
            && vltest::textBands(shot, rightHalf).size() == rightLines;
    })) << "the page read to shows again";
    EXPECT_EQ(j.rows(QStringLiteral("SELECT currpage FROM e_BookConfig")),
        QStringList { place.value(0).section('|', 0, 0) })
        << "the same spine page";

    // More > Reading Style: the larger "A" makes the text larger, and the book is counted again,
    // over more screen pages.
    s = j.screen();
    total = qRound(countedSlider(s)->maximum);
    j.click(moreButton(s));
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("Reading Style")).isEmpty())
        << j.screen().describe().toStdString();
    j.click(j.screen().label(QStringLiteral("Reading Style")).center());
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("Palatino")).isEmpty()) << j.screen().describe().toStdString();
    s = j.screen();
    const QRect larger = sizeButton(s, true);
    ASSERT_FALSE(larger.isEmpty()) << s.describe().toStdString();
    j.click(larger.center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return countedSlider(shown) == nullptr; }, 10000))
        << "counting starts again: " << j.screen().describe().toStdString()
        << sliders(j.screen()).toStdString();
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return countedSlider(shown) != nullptr; }, 60000, &s))
        << "the larger text is counted: " << s.describe().toStdString() << sliders(s).toStdString();
    EXPECT_GT(qRound(countedSlider(s)->maximum), total) << "larger text spans more screen pages";

    // Palatino takes the tick.
    j.click(s.label(QStringLiteral("Palatino")).center());
    ASSERT_TRUE(j.waitForShot("epub-style-palatino", [&](const QImage &shot) {
        return ticked(shot, j.screen(), QStringLiteral("Palatino"))
            && !ticked(shot, j.screen(), kDefaultFont);
    })) << "the tick moves to Palatino";
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return countedSlider(shown) != nullptr; }, 60000, &s))
        << "the new font is counted: " << s.describe().toStdString() << sliders(s).toStdString();
    j.key(QStringLiteral("Escape"));
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.shows(QStringLiteral("Palatino")); }))
        << "the dialog closed";
}
