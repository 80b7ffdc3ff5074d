// Writing comments the ways the reader offers them: the note menu's Comment (typed on the note's
// card in the note line), the card editor's new text comment (Edit > Add Text Note, Ctrl+N) and a
// title typed over the card's page.
// Each shows on the note's card, and a SIGKILL right after closing loses nothing.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Field Notes");

// A first reading of the book of `pages` pages: the profile past its first-use prompts, the book
// opened from its cover and its second line highlighted, the note's menu left open. Empty when all
// went so; otherwise what went wrong.
QString startWithSecondLineHighlighted(Journey &j, int pages)
{
    if (!j.addBook("Field Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = pages })))
        return QStringLiteral("the book could not be put in the documents folder");
    if (!j.profile().seedDefaults(vltest::AppRun::promptsSeen()))
        return QStringLiteral("the profile could not be set up");
    if (!j.start())
        return QStringLiteral("the application did not start: ") + j.failure();
    if (!vltest::openBookFromCover(j, kTitle))
        return QStringLiteral("the book did not open: ") + j.screen().describe();
    const QVector<QRect> lines = vltest::scrollToText(j);
    if (lines.size() < 3)
        return QStringLiteral("the reader shows fewer than three lines of text");
    if (!vltest::highlightLine(j, lines.at(1), 1))
        return QStringLiteral("the second line was not highlighted");
    return {};
}

// The note's title and comments as stored, one string.
QString storedWords(const Journey &journey)
{
    return journey.rows("select coalesce(notetitle, '') || ' ' || coalesce(notes_text, '') from e_BookNote")
        .join(' ');
}

// Whether a card on the note line (right of the page) shows `words`.
bool noteLineShows(const Screen &s, const QString &words)
{
    for (const Screen::Label &label : s.labelsContaining(words)) {
        if (label.rect.left() > vltest::readerArea(s).right() - 40)
            return true;
    }
    return false;
}

// After a restart: the book open again (the application reopens the last one, else its cover),
// scrolled to its text; answers the yellow passage (empty when none is).
QRect reopenedPassage(Journey &j)
{
    if (j.waitForLabel("Table of Contents", 30000).isEmpty() && !vltest::openBookFromCover(j, kTitle))
        return {};
    QRect passage;
    for (const QRect &line : vltest::scrollToText(j)) {
        if (vltest::yellowPixels(j.grab(), line) > line.width())
            passage = line;
    }
    return passage;
}

} // namespace

TEST(Journey, CommentsWrittenOnTheNoteLineAndTheCardShowAndSurviveAKill)
{
    Journey j("comments");
    const QString highlighted = startWithSecondLineHighlighted(j, 6);
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // 1. The note menu's Comment: the note line opens on the note's card, ready for typing; Done
    // keeps it, and a SIGKILL right after loses nothing.
    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    ASSERT_FALSE(menu.isEmpty()) << "the note's menu shows: " << j.screen().describe().toStdString();
    j.click(menu.at(vltest::kNoteMenuComment).rect.center());
    const QRect done = j.waitForLabel("Done");
    ASSERT_FALSE(done.isEmpty()) << "the card on the note line takes a comment";
    // A person waits for the caret before typing; keys typed before it reach the page.
    ASSERT_TRUE(j.waitForQuiet());
    j.type("Quince thoughts");
    j.shot("typing-on-the-note-line");
    j.click(done.center());
    Screen s;
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return noteLineShows(shown, "Quince thoughts"); }, Journey::kWaitMs, &s))
        << "the card on the note line shows the comment: " << s.describe().toStdString();
    j.shot("comment-on-the-note-line");
    j.kill();
    EXPECT_TRUE(storedWords(j).contains("Quince thoughts")) << "Done stored it before the kill";

    // 2. The card: a click on the passage, the note menu's Card, and Add Text Note (Ctrl+N) in it
    // opens a new comment under the card; Done keeps it.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    const QRect passage = reopenedPassage(j);
    ASSERT_FALSE(passage.isEmpty()) << "the highlight is still yellow after the restart";
    j.click(passage.center());
    const QVector<Screen::Label> again = vltest::noteMenu(j);
    ASSERT_FALSE(again.isEmpty()) << "a click on the passage opens its note's menu";
    j.click(again.at(vltest::kNoteMenuCard).rect.center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) {
        return shown.shows("Question") && !shown.webs.isEmpty();
    })) << "the card shows: "
        << j.screen().describe().toStdString();
    const QString editing = vltest::newCardComment(j);
    ASSERT_TRUE(editing.isEmpty()) << editing.toStdString();
    j.type("Lamp and foxes");
    // A person sees the words in the editor before pressing Done.
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.webText().contains("Lamp and foxes"); }, Journey::kWaitMs, &s))
        << "the card's comment editor shows the words typed: " << s.describe().toStdString();
    j.shot("typing-in-the-card");
    j.click(j.screen().label("Done").center());
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notes_text like '%Lamp and foxes%'",
        [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "the card's comment is stored when Done returns";
    j.shot("card-closed");

    // The card again: its page draws the new comment; a click on its title opens the title box
    // over it, and the title typed there is stored when Return ends the box.
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.webs.isEmpty(); }))
        << "the card closes: " << j.screen().describe().toStdString();
    // Closing the card turns the reader to its note, which may move the passage.
    ASSERT_TRUE(j.waitForQuiet());
    const QRect moved = vltest::shownPassage(j);
    ASSERT_FALSE(moved.isEmpty()) << "the passage is still yellow once the card has closed";
    j.click(moved.center());
    const QVector<Screen::Label> cardMenu = vltest::noteMenu(j);
    ASSERT_FALSE(cardMenu.isEmpty()) << "a click on the passage opens its note's menu";
    j.click(cardMenu.at(vltest::kNoteMenuCard).rect.center());
    Screen c;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            for (const Screen::Web &web : shown.webs)
                if (web.text.contains("Lamp and foxes"))
                    return shown.shows("Question");
            return false;
        },
        Journey::kWaitMs, &c))
        << "the card's page draws the new comment: " << c.describe().toStdString();
    QRect page;
    for (const Screen::Web &web : c.webs) {
        if (web.text.contains("Lamp and foxes"))
            page = web.rect;
    }
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("card-page");
    j.click(QPoint(page.left() + page.width() / 4, page.top() + 20));
    ASSERT_TRUE(j.waitForQuiet());
    j.key("End");
    j.type(" by the fox");
    // The page stays in sight under the box: the excerpt and the comment below the title.
    const QRect belowTitle(page.left(), page.top() + 50, page.width(), 120);
    EXPECT_TRUE(j.waitForShot("typing-the-title", [&](const QImage &shot) {
        return vltest::darkPixels(shot, belowTitle) > 100;
    })) << "the card's page shows under the title box";
    j.key("Return");
    EXPECT_TRUE(
        j.waitForRows("select count(*) from e_BookNote where notetitle = 'Quince thoughts by the fox'",
            [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "the title typed over the card's page is stored: " << j.screen().describe().toStdString();
    j.shot("card-title");
    j.kill();
    EXPECT_TRUE(storedWords(j).contains("Lamp and foxes"));
    EXPECT_TRUE(storedWords(j).contains("Quince thoughts")) << "the first comment stays";

    // 3. After a restart both show on the note's card in the note line, without a click on the
    // passage; a second highlight's card shows beside the first: the note line lists the book's
    // notes, not only one the user tapped.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    const QRect third = reopenedPassage(j);
    ASSERT_FALSE(third.isEmpty());
    const QRect host = j.screen().host;
    if (j.waitForLabel("W+", 5000).isEmpty())
        j.click(QPoint(host.right() - 6, host.center().y())); // the note line's tab
    ASSERT_FALSE(j.waitForLabel("W+").isEmpty()) << "the note line is open";
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return noteLineShows(shown, "Quince thoughts") && noteLineShows(shown, "Lamp and foxes");
        },
        Journey::kWaitMs, &s))
        << "the note line's card shows the title and the comment: " << s.describe().toStdString();
    const QRect reader = vltest::readerArea(s);
    const QRect noteLine(
        reader.right() + 40, reader.top(), host.right() - reader.right() - 40, reader.height());
    EXPECT_TRUE(j.waitForShot("both-on-the-note-line", [&](const QImage &shot) {
        return vltest::darkPixels(shot, noteLine) > 100 && j.screen().menus().isEmpty();
    })) << "the card is drawn";

    QRect next;
    for (const QRect &line : vltest::textLines(j.grab(), reader)) {
        if (line.top() > third.bottom() + 10 && next.isEmpty())
            next = line;
    }
    ASSERT_FALSE(next.isEmpty()) << "a line of text below the passage";
    ASSERT_TRUE(vltest::highlightLine(j, next, 2));
    // With the note line open, the new note's card opens for typing half a second later (closing
    // the note's menu); Escape ends that without a comment.
    ASSERT_FALSE(j.waitForLabel("Done").isEmpty()) << "the new note's card takes a comment";
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Escape");
    // The new note has no title or comment yet: its card is its band in the note's colour.
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return noteLineShows(shown, "Quince thoughts")
                && vltest::yellowCards(j.grab(), vltest::noteLineColumn(shown)).size() == 2;
        },
        Journey::kWaitMs, &s))
        << "the note line lists both notes: " << s.describe().toStdString();
    j.shot("two-notes-on-the-note-line");

    // 4. View > Outline: the notebook's outline lists the note, its comment below its title.
    j.key("ctrl+6");
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return shown.shows("Both") && !shown.labelsContaining("Lamp and foxes").isEmpty()
                && !shown.labelsContaining("Quince thoughts").isEmpty();
        },
        Journey::kWaitMs, &s))
        << "the outline's row shows the note's comment: " << s.describe().toStdString();
    const QVector<Screen::Label> comment = s.labelsContaining("Lamp and foxes");
    const QVector<Screen::Label> title = s.labelsContaining("Quince thoughts");
    if (!comment.isEmpty() && !title.isEmpty())
        EXPECT_GT(comment.last().rect.top(), title.first().rect.top())
            << "the comment stands below the title";
    j.shot("comment-in-the-outline");
}

// The card's comment button (a picture of an "a"): a person clicks it and types at once, without
// a click into the editor and without waiting for it. Every key lands in the comment, which Done
// stores; a SIGKILL right after loses nothing. The editor's foot shows no element path.
TEST(Journey, WordsTypedAtOnceIntoTheCardsNewCommentAreAllKept)
{
    const QString words = QStringLiteral("Swift otters write first");
    Journey j("comment-typing");
    const QString highlighted = startWithSecondLineHighlighted(j, 4);
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    ASSERT_FALSE(menu.isEmpty()) << "the note's menu shows: " << j.screen().describe().toStdString();
    QElapsedTimer sinceClick;
    j.click(menu.at(vltest::kNoteMenuCard).rect.center());
    sinceClick.start();
    Screen s;
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Question") && shown.webs.size() == 1; },
            Journey::kWaitMs, &s))
        << "the card shows: " << s.describe().toStdString();
    std::cout << "[ measure ] the card's page shows " << sinceClick.elapsed() << " ms after the click\n";
    const QRect page = s.webs.first().rect;
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("card-open");

    // The comment button stands at the left end of the card's tool bar, under its page.
    const QPoint commentButton(page.left() + 32, page.bottom() + 22);
    j.click(commentButton);
    sinceClick.start();
    j.type(words);
    const auto typedIn = [&](const Screen &shown) {
        for (const Screen::Web &web : shown.webs) {
            if (web.text.contains(words))
                return web.editing;
        }
        return false;
    };
    EXPECT_TRUE(j.waitForScreen(typedIn, Journey::kWaitMs, &s))
        << "the editor took the focus and shows every key: " << s.describe().toStdString();
    std::cout << "[ measure ] the comment editor shows the keys typed at once " << sinceClick.elapsed()
              << " ms after the click\n";
    QRect editorRect;
    for (const Screen::Web &web : s.webs) {
        if (web.text.contains(words)) {
            editorRect = web.rect;
            EXPECT_FALSE(web.text.contains("body"))
                << "no element path in the foot: " << web.text.toStdString();
        }
    }
    // The words drawn under the editor's tool bar (the hint at the window's foot left out).
    const QRect writing(editorRect.left(), editorRect.top() + 40, editorRect.width(), 60);
    EXPECT_TRUE(j.waitForShot("typed-at-once", [&](const QImage &shot) {
        return vltest::darkPixels(shot, writing) > 100;
    })) << "the editor draws the words";
    const QRect done = s.label("Done");
    ASSERT_FALSE(done.isEmpty()) << s.describe().toStdString();
    j.click(done.center());
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select count(*) from e_BookNote where notes_text like '%%1%'").arg(words),
        [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "Done stores every key: " << storedWords(j).toStdString();
    j.kill();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    EXPECT_TRUE(storedWords(j).contains(words))
        << "the comment is whole after the SIGKILL and a restart: " << storedWords(j).toStdString();
}
