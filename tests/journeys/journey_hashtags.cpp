// Tagging a note with the note menu's Tags: a hashtag made in the editor's manage state ("+", the name typed
// and Return) goes on the note and shows ticked under "Tags in This Notebook"; clicks untick and tick it, the
// store holds each at once (a SIGKILL right after loses nothing), and after a restart the editor shows it
// ticked and Close takes the editor away. In a review's mark mode the card shows the same editor beside its
// page, on the page's colour; a hashtag made there is stored on the card's note at once.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Garden Tags");
const QString kHere = QStringLiteral("Tags in This Notebook");
const QString kOthers = QStringLiteral("All Other Tags");
const QString kTag = QStringLiteral("#Quince");

// The stored comment texts of the notes, newest highlight first.
QStringList storedTexts(const Journey &journey)
{
    return journey.rows("select coalesce(notes_text, '') from e_BookNote order by highlight_date desc");
}

// The number of notes whose comments hold the tag.
int notesWithTag(const Journey &journey)
{
    int n = 0;
    for (const QString &text : storedTexts(journey))
        n += text.contains(kTag) ? 1 : 0;
    return n;
}

// Opens the Tags item of the note menu of the passage under `passage`; answers the editor's
// screen once it shows `kTag` (an invalid screen when it does not).
Screen openTagEditor(Journey &j, const QRect &passage)
{
    j.click(passage.center());
    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    if (menu.size() <= 3)
        return {};
    j.click(menu.at(3).rect.center()); // Comment, Card, colours, Tags
    Screen s;
    if (!j.waitForScreen([](const Screen &shown) { return shown.shows(kHere) && shown.shows(kTag); },
            Journey::kWaitMs, &s))
        return {};
    return s;
}

} // namespace

TEST(Journey, AHashtagTickedInTheNotesTagEditorIsStoredAtOnceAndShowsTickedAfterARestart)
{
    Journey j("hashtags");
    ASSERT_TRUE(j.addBook("Garden Tags.pdf", vltest::journeyBook({ .title = kTitle, .pages = 6 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_GE(lines.size(), 1);
    const QRect passage = lines.at(0);

    // The note menu's Tags opens the editor; in its manage state "+" asks for a new hashtag, which
    // the note gets when OK is pressed.
    ASSERT_TRUE(vltest::highlightLine(j, passage, 1));
    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    ASSERT_GT(menu.size(), 3) << "the note's menu shows: " << j.screen().describe().toStdString();
    j.click(menu.at(3).rect.center()); // Comment, Card, colours, Tags
    const QRect manage = j.waitForLabel("Manage");
    ASSERT_FALSE(manage.isEmpty()) << "the tag editor opens: " << j.screen().describe().toStdString();
    EXPECT_FALSE(j.screen().label(kHere).isEmpty());
    j.shot("tag-editor-empty");
    j.click(manage.center());
    ASSERT_FALSE(j.waitForLabel("Done").isEmpty()) << "Manage turns into Done";
    // "+" stands at the editor's right end, in the row of Manage (whose title starts 10 points in).
    j.click(QPoint(manage.left() - 10 + 278, manage.center().y()));
    ASSERT_FALSE(j.waitForLabel("New Hashtag").isEmpty()) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.type("Quince");
    j.shot("new-hashtag");
    // Return in the name's field makes it, as OK does.
    j.key("Return");
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notes_text like '%#Quince%'",
        [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "the new hashtag is stored on the note: " << storedTexts(j).join(" / ").toStdString();
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.shows("New Hashtag"); }))
        << "Return closed the question: " << j.screen().describe().toStdString();
    j.click(j.waitForLabel("Done").center());
    ASSERT_FALSE(j.waitForLabel("Close").isEmpty()) << "the select state shows Close again";

    // The new hashtag shows ticked in the notebook's section. A click unticks it, another
    // ticks it again: each stored when the click returns; a SIGKILL right after loses nothing.
    Screen editor;
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows(kTag) && shown.shows(kHere); },
        Journey::kWaitMs, &editor))
        << "the editor lists the new hashtag: " << j.screen().describe().toStdString();
    const QRect row = editor.label(kTag);
    EXPECT_GT(row.top(), editor.label(kHere).bottom()) << "in the notebook's section";
    const QImage ticked = j.shot("tag-editor-ticked");
    ASSERT_FALSE(ticked.isNull());
    const QRect mark(row.left() - 40, row.top(), 40, row.height());
    EXPECT_GT(vltest::tintedPixels(ticked, mark), 20) << "the row shows its tick";
    // The editor grew with the new row: under it the second section's header shows on the same
    // strip as the first's, not the page behind the editor.
    const QRect here = editor.label(kHere);
    const QRect others = editor.label(kOthers);
    ASSERT_FALSE(others.isEmpty()) << editor.describe().toStdString();
    EXPECT_GT(others.top(), row.bottom()) << "the other tags' header comes under the row";
    const QPoint strip(here.left() - 4, here.center().y());
    const QPoint otherStrip(others.left() - 4, others.center().y());
    EXPECT_EQ(ticked.pixelColor(otherStrip), ticked.pixelColor(strip))
        << "the header under the row is inside the editor";
    j.click(row.center());
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notes_text like '%#Quince%'",
        [](const QStringList &rows) { return rows.value(0) == "0"; }))
        << "unticking is stored: " << storedTexts(j).join(" / ").toStdString();
    // The store is written when the click returns; the row repaints on the next frame.
    EXPECT_TRUE(j.waitForShot("tag-editor-unticked", [&mark](const QImage &shown) {
        return vltest::tintedPixels(shown, mark) < 10;
    })) << "the tick is gone";
    j.click(row.center());
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notes_text like '%#Quince%'",
        [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "ticking is stored: " << storedTexts(j).join(" / ").toStdString();
    j.kill();
    EXPECT_EQ(notesWithTag(j), 1) << "kept after the SIGKILL";

    // After a restart the note's editor shows the hashtag ticked; Close takes it away.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::reopenBook(j, kTitle));
    QRect shown;
    for (const QRect &line : vltest::scrollToText(j))
        if (shown.isEmpty() && vltest::yellowPixels(j.grab(), line) > line.width())
            shown = line;
    ASSERT_FALSE(shown.isEmpty()) << "the passage is still yellow";
    editor = openTagEditor(j, shown);
    ASSERT_TRUE(editor.valid) << j.screen().describe().toStdString();
    const QRect again = editor.label(kTag);
    const QImage reopened = j.shot("tag-editor-after-restart");
    ASSERT_FALSE(reopened.isNull());
    EXPECT_GT(vltest::tintedPixels(reopened, QRect(again.left() - 40, again.top(), 40, again.height())), 20)
        << "ticked";
    const QRect close = editor.label("Close");
    ASSERT_FALSE(close.isEmpty()) << editor.describe().toStdString();
    j.click(close.center());
    EXPECT_TRUE(j.waitForScreen([](const Screen &s) { return !s.shows(kHere); }))
        << "Close takes the editor away: " << j.screen().describe().toStdString();
    j.shot("tag-editor-closed");
    EXPECT_EQ(notesWithTag(j), 1);
}

// In a review the card's tag button turns mark mode on: the card comes back with the hashtag
// editor beside its page, drawn on the page's own colour, and listing the hashtag the note holds.
TEST(Journey, InAReviewsMarkModeTheCardShowsTheHashtagEditorOnItsPage)
{
    Journey j("hashtag-pane");
    ASSERT_TRUE(j.addBook("Garden Tags.pdf", vltest::journeyBook({ .title = kTitle, .pages = 6 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();

    // A highlight whose comment, typed as its title, makes it a card.
    QVector<QRect> lines;
    const QString titled
        = vltest::highlightSecondLineTitled(j, QStringLiteral("Which tree bears quinces?"), &lines);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();

    // View > Flashcards (Ctrl+4) starts the review on its question side.
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+4");
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.shows("Turn") && !shown.labelsContaining("1 / 1").isEmpty(); },
        30000, &s))
        << "the review starts: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("review");

    // The tag button at the card's right end, left of the speaker, in the strip of Close.
    const QRect close = s.label("Close");
    ASSERT_FALSE(close.isEmpty()) << s.describe().toStdString();
    j.click(QPoint(s.host.right() - 75, close.center().y()));
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Manage") && shown.shows(kHere); },
            Journey::kWaitMs, &s))
        << "the card comes back with the hashtag editor: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QRect manage = s.label("Manage");
    ASSERT_FALSE(manage.isEmpty());
    EXPECT_GT(manage.left(), s.host.right() - 200) << "the editor fills the strip at the card's right";

    // Its manage state's "+" (at the editor's right end) asks for a hashtag; the name typed and
    // Return make it, and the note gets it.
    j.click(manage.center());
    ASSERT_FALSE(j.waitForLabel("Done").isEmpty()) << "Manage turns into Done";
    j.click(QPoint(s.host.right() - 22, manage.center().y()));
    ASSERT_FALSE(j.waitForLabel("New Hashtag").isEmpty()) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.type("Quince");
    j.key("Return");
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notes_text like '%#Quince%'",
        [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "the new hashtag is stored on the note: " << storedTexts(j).join(" / ").toStdString();
    j.click(j.waitForLabel("Done").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.shows(kTag) && shown.shows("Manage"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();

    // The editor beside the page: the hashtag ticked in the notebook's section, and under the rows
    // the page's own colour, not the library shelf's grey.
    ASSERT_TRUE(j.waitForQuiet());
    const QRect row = s.label(kTag);
    EXPECT_GT(row.top(), s.label(kHere).bottom()) << "in the notebook's section";
    const QImage shot = j.shot("mark-mode-pane");
    ASSERT_FALSE(shot.isNull());
    const QRect tick(row.left() - 40, row.top(), 40, row.height());
    EXPECT_GT(vltest::tintedPixels(shot, tick), 20) << "the row shows its tick";
    const int below = s.host.top() + s.host.height() * 3 / 5;
    const QColor pane = shot.pixelColor(s.host.right() - 100, below);
    const QColor page = shot.pixelColor(s.host.left() + 100, below);
    EXPECT_EQ(pane, page) << "the editor is drawn on the page's colour";
    EXPECT_NE(pane, QColor(244, 246, 247)) << "not on the shelf's grey";

    // Stored when the click returned: a SIGKILL right after loses nothing.
    j.kill();
    EXPECT_EQ(notesWithTag(j), 1) << "kept after the SIGKILL";
}
