// Flashcard review end to end under a real X server: a fresh profile's notebook holds five
// question cards (a title and an excerpt each) of a book that opens at launch. The workspace's
// flashcards command starts studying them; the first shot shows the question side of the first
// card; Space flips it, "2" rates it Good and the second card follows; Escape closes the review.
// After quitting, sqlite3 shows the one review row of the rated card and the review position holds
// the card shown at the end. Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are
// printed). A second run turns the first question to its answer with a downward drag instead.
#include "support/AppRun.h"
#include "support/SeedBook.h"
#include "support/ShotChecks.h"

#include "notes/FlashcardsProgress.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using vltest::darkPixels;
using vltest::sqliteRows;

const QString kFile = QStringLiteral("Cards Book.pdf");
const QString kTopic = QStringLiteral("E2E-CARDS-1");
// The reader announces its place in the history as it opens a book.
const QString kOpen = QStringLiteral("browseHistoryChanged");
constexpr int kCards = 5;
// In the 1200 x 800 host view the card editor covers the reader pane: the card's first lines (the
// title, then the answer) at its top left, the question side's text centred in the card. The
// answer line is the band under the title (which ends above y 80).
const QRect kAnswerLine(20, 85, 200, 60);
const QRect kQuestionArea(400, 360, 400, 70);

// The book in its notebook, opened at launch, and the notebook's question cards q1..q5.
void seedProfile(vltest::AppRun &app)
{
    vltest::seedBookWithCards(app, kFile, { "Cards" }, kTopic, QStringLiteral("Cards"), kCards, 100);
}

} // namespace

TEST(DisplayFlashcards, AStudiedCardFlipsRatesGoodAndTheReviewEndsSaved)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    seedProfile(app);
    const QString question = app.outputPath("flashcards-question.png");
    const QString answer = app.outputPath("flashcards-answer.png");
    const QString next = app.outputPath("flashcards-next.png");
    const QString script = QStringList { "waitfor " + kOpen + " 30000", "wait 2500", "key Ctrl+4",
        "waitfor NoteEditPopup 5000", "wait 2000", "shot " + question, "key Space", "wait 1200",
        "shot " + answer, "key 2", "waitfor RecalcDueCount 3000", "wait 1500", "shot " + next, "key Escape",
        "waitfor CancelEditNote 5000", "wait 1000", "quit" }
                               .join('\n')
        + '\n';
    const auto result = app.run({}, script, 90000);
    std::cout << "flashcard shots: " << question.toStdString() << " " << answer.toStdString() << " "
              << next.toStdString() << std::endl;
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();

    // The question side shows the question large in the middle of the card and hides the card's
    // answer line; the answer side is the card itself, the rating below it; the next card starts
    // on its question again.
    const QImage shot(question), flipped(answer), following(next);
    ASSERT_FALSE(shot.isNull());
    ASSERT_FALSE(flipped.isNull());
    ASSERT_FALSE(following.isNull());
    EXPECT_GT(darkPixels(shot, kQuestionArea), 200) << "the question in the middle";
    EXPECT_EQ(darkPixels(shot, kAnswerLine), 0) << "no answer on the question side";
    EXPECT_EQ(darkPixels(flipped, kQuestionArea), 0);
    EXPECT_GT(darkPixels(flipped, kAnswerLine), 50) << "the card's answer line";
    EXPECT_GT(darkPixels(following, kQuestionArea), 200) << "the next card's question";
    EXPECT_EQ(darkPixels(following, kAnswerLine), 0);

    // One review row, for the rated card, in the store.
    const QStringList rows = sqliteRows(app.dataFolder(), "SELECT noteid FROM e_Activity");
    ASSERT_EQ(rows.size(), 1);

    // The review position holds the card shown when the review closed: the one after the rated.
    fnd::UserDefaults defaults(app.defaultsFile());
    const QVariantMap progress
        = fnd::ArchiveCodec::decode(defaults.dataForKey(FlashcardsProgress::kDefaultsKey)).toMap();
    const QString last
        = progress.value(FlashcardsProgress::key({ kTopic }, QStringLiteral("#QA#"))).toString();
    EXPECT_TRUE(last.startsWith('q')) << last.toStdString();
    EXPECT_NE(last, rows.first());
}

TEST(DisplayFlashcards, ADownwardDragTurnsAQuestionToItsAnswer)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    seedProfile(app);
    const QString question = app.outputPath("flashcards-drag-question.png");
    const QString answer = app.outputPath("flashcards-drag-answer.png");
    const QString script = QStringList { "waitfor " + kOpen + " 30000", "wait 2500", "key Ctrl+4",
        "waitfor NoteEditPopup 5000", "wait 2000", "shot " + question, "drag 600 250 600 480", "wait 1200",
        "shot " + answer, "key Escape", "waitfor CancelEditNote 5000", "wait 1000", "quit" }
                               .join('\n')
        + '\n';
    const auto result = app.run({}, script, 90000);
    std::cout << "flashcard drag shots: " << question.toStdString() << " " << answer.toStdString()
              << std::endl;
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();

    const QImage shot(question), turned(answer);
    ASSERT_FALSE(shot.isNull());
    ASSERT_FALSE(turned.isNull());
    EXPECT_GT(darkPixels(shot, kQuestionArea), 200) << "the question in the middle";
    EXPECT_EQ(darkPixels(turned, kQuestionArea), 0) << "turned away";
    EXPECT_GT(darkPixels(turned, kAnswerLine), 50) << "the card's answer line";
    EXPECT_TRUE(sqliteRows(app.dataFolder(), "SELECT noteid FROM e_Activity").isEmpty()) << "nothing rated";
}
