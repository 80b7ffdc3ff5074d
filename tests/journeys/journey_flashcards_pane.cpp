// Flashcard study starts from the notebook pane: a highlight titled with its question is a card;
// with the notebook shown alone, the pane's flashcards button opens the flashcard panel, whose Q/A
// command closes it and opens the card editor on the card's question beside the document, and
// Escape ends the review with the card still stored after a SIGKILL.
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
    j.kill();
    const QStringList titles = j.rows("select notetitle from e_BookNote");
    EXPECT_EQ(titles, QStringList { kQuestion }) << "the card survived";
}
