// A note becomes a flashcard and is reviewed: with nothing to review, View > Flashcards (Ctrl+4)
// says so in words; a highlight's comment typed as its title is the question and the passage the
// answer; the card's Question button shows the question sheet; the review starts from Study >
// Review Flashcards and, after Escape left it, from Ctrl+4; it shows the question, Space turns the
// card, a rating key rates it, and the review row is stored and survives a SIGKILL.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Orchard Book");
const QString kQuestion = QStringLiteral("Who judges the foxes?");

int reviewRows(const Journey &j)
{
    const QStringList rows = j.rows("select count(*) from e_Activity where action = 'SpacedRepetition'");
    return rows.isEmpty() ? -1 : rows.first().toInt();
}

// Whether the review's card shows (its Turn button and its counter).
bool inReview(const Screen &s)
{
    return s.shows("Turn") && !s.labelsContaining("1 / 1").isEmpty();
}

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

} // namespace

TEST(Journey, ANoteBecomesAFlashcardAndIsReviewedFromTheMenus)
{
    Journey j("flashcards");
    ASSERT_TRUE(j.addBook("Orchard Book.pdf", vltest::journeyBook({ .title = kTitle, .pages = 6 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();

    // Nothing to review yet: Ctrl+4 says why, in words, and Return closes the alert.
    j.key("ctrl+4");
    ASSERT_FALSE(j.waitForLabel("No flashcards to review").isEmpty()) << j.screen().describe().toStdString();
    j.shot("nothing-to-review");
    j.key("Return");
    ASSERT_TRUE(j.waitForScreen([](const Screen &s) { return !s.shows("No flashcards to review"); }));
    // The notebook pane, listing every note again, came beside the document; View > Book (Ctrl+1)
    // shows the document alone again.
    ASSERT_FALSE(j.waitForLabel("Mind Map").isEmpty()) << j.screen().describe().toStdString();
    j.key("ctrl+1");
    ASSERT_TRUE(j.waitForScreen([](const Screen &s) { return !s.shows("Mind Map"); }))
        << j.screen().describe().toStdString();

    // A highlight whose comment, typed as its title, asks the question.
    QVector<QRect> lines;
    const QString titled = vltest::highlightSecondLineTitled(j, kQuestion, &lines);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();

    // The card's Question button opens the question sheet.
    j.click(lines.at(1).center());
    const QVector<Screen::Label> again = vltest::noteMenu(j);
    ASSERT_FALSE(again.isEmpty());
    j.click(again.at(vltest::kNoteMenuCard).rect.center());
    const QRect question = j.waitForLabel("Question");
    ASSERT_FALSE(question.isEmpty()) << "the card shows: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.click(question.center());
    Screen sheet;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &s) { return s.shows("Choose the Question"); }, Journey::kWaitMs, &sheet))
        << "the question sheet opens: " << sheet.describe().toStdString();
    // Its rows are the note's parts to ask: the title and the passage.
    const QRect heading = sheet.label("Choose the Question");
    bool listsThePassage = false;
    for (const Screen::Label &row : sheet.labelsContaining("Vellum quinces"))
        listsThePassage = listsThePassage || row.rect.top() > heading.bottom();
    EXPECT_TRUE(listsThePassage) << sheet.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("question-sheet", [&](const QImage &shot) {
        return vltest::darkPixels(shot, heading) > 150;
    })) << "the sheet is drawn over the card";
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &s) { return !s.shows("Choose the Question"); }));
    j.key("Escape"); // the card closes
    ASSERT_TRUE(j.waitForScreen([](const Screen &s) { return !s.shows("Question"); }))
        << j.screen().describe().toStdString();

    // Study > Review Flashcards: the question shows; Space turns the card; 2 rates it Good.
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.menuItem("Study").isEmpty(); }, Journey::kWaitMs, &s));
    j.click(s.menuItem("Study").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !shown.menuItem("Review Flashcards").isEmpty(); },
            Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.shot("study-menu");
    j.click(s.menuItem("Review Flashcards").center());
    ASSERT_TRUE(j.waitForScreen(inReview, 30000, &s)) << "the review starts: " << s.describe().toStdString();
    const QRect host = s.host;
    // The question side: the question alone, in large type across the middle.
    const QRect middle(host.left(), host.center().y() - 80, host.width(), 160);
    const QRect ratings(host.center().x() - 200, host.bottom() - 50, 400, 50);
    // The answer side: the question and the passage at the top, the ratings at the bottom.
    const QRect top(host.left(), host.top() + 60, host.width() / 2, 160);
    const auto questionSide = [&](const QImage &shot) {
        return vltest::darkPixels(shot, middle) > 1000 && inkPixels(shot, ratings) < 50;
    };
    EXPECT_TRUE(j.waitForShot("review-question", questionSide)) << "the question shows";

    // Escape leaves the review; View > Flashcards (Ctrl+4) starts it again.
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !inReview(shown); }, Journey::kWaitMs, &s))
        << "Escape leaves the review: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+4");
    ASSERT_TRUE(j.waitForScreen(inReview, 30000, &s))
        << "Ctrl+4 starts the review: " << s.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("review-from-the-view-menu", questionSide)) << "the question shows";

    // Space turns the card: the passage (the answer) under the question, and the ratings; 2 rates
    // it Good, stored at once, and kept through a SIGKILL right after.
    ASSERT_TRUE(j.waitForQuiet());
    j.key("space");
    EXPECT_TRUE(j.waitForShot("review-answer", [&](const QImage &shot) {
        return vltest::darkPixels(shot, middle) < 200 && inkPixels(shot, ratings) > 200
            && vltest::darkPixels(shot, top) > 300;
    })) << "the answer side shows the ratings";
    j.key("2");
    EXPECT_TRUE(j.waitForRows("select count(*) from e_Activity where action = 'SpacedRepetition'",
        [](const QStringList &rows) { return rows.value(0).toInt() >= 1; }))
        << "the review row is stored";
    j.shot("rated");
    j.kill();
    EXPECT_GE(reviewRows(j), 1) << "the review row survived a SIGKILL right after the rating";
}
