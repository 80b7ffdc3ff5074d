// Flashcard study starts from the notebook pane: a highlight titled with its question is a card;
// with the notebook shown alone, the pane's flashcards button opens the flashcard panel, whose Q/A
// command closes it and opens the card editor on the card's question beside the document, and
// Escape ends the review. Then the panel's filter list: "Q & A" and the card's colour ticked, the
// search field shows their tokens and the outline lists the card alone, not a passage highlighted
// without a question. The card, hidden from the edit tools, comes back from the hidden-notes list,
// unhidden in the store through a SIGKILL.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Quince Primer");
const QString kQuestion = QStringLiteral("Which fruit keeps all winter?");
// The flashcards button in the pane's top bar with the notebook shown alone (interface points):
// its middle lies this far left of the pane's right edge and this far above the middle of the
// pane's mode control.
constexpr int kFlashcardsFromRight = 127;
constexpr int kFlashcardsAboveModes = 35;

// Pixels of `area` that are not the light ground: text, lines and buttons in any colour.
int inkPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += qGray(shot.pixel(x, y)) < 200;
    return n;
}

// Whether the review's card shows (its Turn button and its counter).
bool inReview(const Screen &s)
{
    return s.shows("Turn") && !s.labelsContaining("1 / 1").isEmpty();
}

} // namespace

TEST(Journey, TheNotebookPanesFlashcardsButtonStartsTheStudyOfItsCards)
{
    Journey j("flashcards-pane");
    ASSERT_TRUE(j.addBook("Quince Primer.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();

    // A highlight whose comment, typed as its title, asks the question.
    QVector<QRect> lines;
    const QString titled = vltest::highlightSecondLineTitled(j, kQuestion, &lines);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();
    // The next line highlighted without a comment: a note that asks nothing. Two clicks on the
    // page's blank margin first, as after every note's menu (the reader offers the next selection
    // its menu only then).
    const QPoint margin(j.screen().host.left() + 40, lines.first().top() - 60);
    for (int i = 0; i < 2; ++i) {
        j.click(margin);
        ASSERT_TRUE(j.waitForQuiet());
    }
    const QString plain = vltest::highlightNextPassages(j, 1);
    ASSERT_TRUE(plain.isEmpty()) << plain.toStdString();
    const QString passage
        = j.rows("select highlight_text from e_BookNote where ifnull(notetitle, '') = ''").value(0).left(12);
    ASSERT_FALSE(passage.isEmpty());

    // View > Outline (Ctrl+6): the notebook alone, its question a row of the outline.
    j.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Both") && x.shows(kQuestion); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();
    const QRect modes = s.label(QStringLiteral("Outline"));
    ASSERT_FALSE(modes.isEmpty()) << s.describe().toStdString();

    // The flashcards button opens the panel with its commands.
    const QPoint button(
        j.at(s.host.width() - kFlashcardsFromRight, 0).x(), modes.center().y() - kFlashcardsAboveModes);
    j.click(button);
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Q/A") && x.shows("Review") && x.shows("Read Cards Aloud"); },
        Journey::kWaitMs, &s))
        << "the flashcard panel: " << s.describe().toStdString();
    const QRect study = s.label(QStringLiteral("Q/A"));
    EXPECT_TRUE(j.waitForShot("panel", [&](const QImage &shot) { return inkPixels(shot, study) > 20; }))
        << "the panel's commands are drawn";

    // Q/A: the panel closes and the card editor shows the card's question over the document.
    ASSERT_TRUE(j.waitForQuiet());
    j.click(study.center());
    ASSERT_TRUE(j.waitForScreen(inReview, 30000, &s)) << "the review starts: " << s.describe().toStdString();
    EXPECT_FALSE(s.shows("Q/A")) << "the panel closed";
    EXPECT_FALSE(s.shows("Both")) << "the document shows, the notebook pane is gone";
    EXPECT_FALSE(s.labelsContaining(kQuestion).isEmpty()) << "the card asks the question";
    // The card editor slides in and comes to rest over the document.
    QImage rest;
    EXPECT_TRUE(vltest::waitForSteadyShot<QImage>(
        j, "review-question", 3, [](const QImage &shot) { return shot.scaled(64, 48); }, &rest));
    const QRect host = s.host;
    const QRect middle(host.left(), host.center().y() - 80, host.width(), 160);
    EXPECT_TRUE(j.waitForShot("review-question", [&](const QImage &shot) {
        return vltest::darkPixels(shot, middle) > 1000;
    })) << "the question shows in large type";

    // Escape ends the review; the card is kept through a SIGKILL.
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return !inReview(x); }, Journey::kWaitMs, &s))
        << "Escape leaves the review: " << s.describe().toStdString();

    // The notebook alone again; the panel's filter list: "Q & A" and the card's colour ticked, the
    // search field shows their tokens and the outline lists the card alone, not the passage.
    j.key("ctrl+6");
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &x) {
            return x.shows("Both") && !x.labelsContaining(kQuestion).isEmpty()
                && !x.labelsContaining(passage).isEmpty();
        },
        Journey::kWaitMs, &s))
        << "both notes in the outline: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QString colour
        = j.rows("select substr(highlight_style, -1) from e_BookNote where notetitle = '" + kQuestion + "'")
              .value(0);
    bool isHex = false;
    const int colourRow = colour.toInt(&isHex, 16);
    ASSERT_TRUE(isHex) << "the card's colour: " << colour.toStdString();
    s = j.screen();
    j.click(QPoint(j.at(s.host.width() - kFlashcardsFromRight, 0).x(),
        s.label(QStringLiteral("Outline")).center().y() - kFlashcardsAboveModes));
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Q & A") && x.shows("Colours") && x.shows("Books"); },
        Journey::kWaitMs, &s))
        << "the panel's filter list: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.click(s.label("Q & A").center());
    const QRect colours = s.label("Colours");
    j.click(QPoint(colours.center().x(), colours.bottom() + 15 + 30 * colourRow));
    const QString tokens = "#QA# ###COLOR" + colour.toUpper();
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &x) {
            return x.shows(tokens) && !x.labelsContaining(kQuestion).isEmpty()
                && x.labelsContaining(passage).isEmpty();
        },
        Journey::kWaitMs, &s))
        << "the field shows " << tokens.toStdString()
        << " and the outline the card alone: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QRect qa = s.label("Q & A");
    EXPECT_TRUE(j.waitForShot("filter-panel", [&](const QImage &shot) {
        return vltest::tintedPixels(shot, QRect(qa.left() - 40, qa.top(), 40, qa.height())) > 20;
    })) << "the ticked row shows its check";
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return !x.shows("Q & A"); }, Journey::kWaitMs, &s))
        << "the panel closed: " << s.describe().toStdString();

    // The card hidden from the edit tools, then unhidden from the hidden-notes list.
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();
    j.click(s.label("Select").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &x) { return x.shows("Done") && !x.namedControl("Hide").isEmpty(); },
            Journey::kWaitMs, &s))
        << "the edit mode: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.click(QPoint(s.host.left() + 22, s.labelsContaining(kQuestion).first().rect.center().y()));
    ASSERT_TRUE(j.waitForQuiet());
    j.click(s.namedControl("Hide").center());
    ASSERT_TRUE(j.waitForRows("select zindex < 0 from e_BookNote where notetitle = '" + kQuestion + "'",
        [](const QStringList &rows) { return rows == QStringList { "1" }; }))
        << "the card is hidden";
    s = j.screen();
    if (s.shows("Done"))
        j.click(s.label("Done").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !x.namedControl("Hidden Notes").isEmpty() && !x.shows("Done"); },
        Journey::kWaitMs, &s))
        << "the hidden-notes button: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();
    j.click(s.namedControl("Hidden Notes").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) {
            // The hidden card's row under the list's bar.
            const QVector<Screen::Label> rows = x.labelsContaining(kQuestion);
            return x.shows("Unhide All") && x.shows("Edit") && !rows.isEmpty()
                && rows.first().rect.top() >= x.label("Unhide All").bottom();
        },
        Journey::kWaitMs, &s))
        << "the hidden-notes list: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QRect hiddenRow = s.labelsContaining(kQuestion).first().rect;
    EXPECT_TRUE(j.waitForShot("hidden-list", [&](const QImage &shot) {
        return vltest::darkPixels(shot, hiddenRow) > 100;
    })) << "the hidden card's row is drawn";
    j.click(s.label("Unhide All").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !x.shows("Unhide All") && !x.labelsContaining(kQuestion).isEmpty(); },
        Journey::kWaitMs, &s))
        << "the list closed and the card is back: " << s.describe().toStdString();
    j.kill();
    EXPECT_EQ(j.rows("select zindex >= 0 from e_BookNote where notetitle = '" + kQuestion + "'"),
        QStringList { "1" })
        << "unhidden through a SIGKILL";
    const QStringList titles = j.rows("select notetitle from e_BookNote where ifnull(notetitle, '') <> ''");
    EXPECT_EQ(titles, QStringList { kQuestion }) << "the card survived";
}
