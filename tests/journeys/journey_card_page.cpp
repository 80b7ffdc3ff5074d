// The card's page with comments of several kinds: a voice comment recorded from a selected line, a
// typed comment on the note line and a formula pasted from the desktop clipboard into the card's
// rich comment editor. The card's page shows the recording's speaker and time, the words and the
// formula as a picture; its title, retyped in the box over the page, is stored when Return ends
// the box, an excerpt emptied in its box is kept with the note's date, and a SIGKILL right after
// loses nothing.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QProcess>

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Card Notes");
const QString kFormulaTeX = QStringLiteral("x^2 + y^2");

// Puts `bytes` on the desktop clipboard as `type`, as another program would.
bool toClipboard(const QByteArray &bytes, const QString &type)
{
    QProcess clip;
    clip.start(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type,
            QStringLiteral("-i") });
    if (!clip.waitForStarted())
        return false;
    clip.write(bytes);
    clip.closeWriteChannel();
    return clip.waitForFinished() && clip.exitCode() == 0;
}

// The note's menu after a click on its passage (none when it does not show).
QVector<Screen::Label> menuOfPassage(Journey &j)
{
    if (!j.waitForQuiet())
        return {};
    const QRect passage = vltest::shownPassage(j);
    if (passage.isEmpty())
        return {};
    j.click(passage.center());
    return vltest::noteMenu(j);
}

// The card's page: the web page that shows `words`.
QRect cardPage(const Screen &s, const QString &words)
{
    for (const Screen::Web &web : s.webs) {
        if (web.text.contains(words))
            return web.rect;
    }
    return {};
}

} // namespace

TEST(Journey, TheCardPageShowsCommentsOfEveryKindAndItsTitleIsRetypedInPlace)
{
    Journey j("card-page");
    ASSERT_TRUE(j.addBook("Card Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_GE(lines.size(), 2);
    const QRect reader = vltest::readerArea(j.screen());

    // 1. A voice comment: the selection menu's voice item highlights the line and records; a
    // click outside the recorder stores the recording.
    const QRect line = lines.at(1);
    j.drag(QPoint(line.left() + 2, line.center().y()), QPoint(line.right() - 2, line.center().y()));
    Screen s;
    const QVector<Screen::Label> items = vltest::selectionMenu(j, &s);
    ASSERT_GT(items.size(), 7) << "the selection menu shows: " << s.describe().toStdString();
    j.click(items.at(7).rect.center());
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote", [](const QStringList &rows) {
        return rows.value(0) == "1";
    })) << "the voice item highlights the line";
    // A person speaks for a few seconds before the click outside; a recording without a sample
    // is never stored.
    ASSERT_TRUE(j.waitForQuiet(3000));
    j.click(QPoint(reader.left() + 40, reader.bottom() - 40));
    ASSERT_TRUE(j.waitForRows("select count(*) from e_Media", [](const QStringList &rows) {
        return rows.value(0) == "1";
    })) << "the recording is stored";

    // 2. Typed words: the note menu's Comment opens the note line's card for typing; the first
    // words of a note without a title become its title, the next ones a comment.
    for (const QString &words : { QStringLiteral("Card of lamps"), QStringLiteral("Quiet lamp words") }) {
        const QVector<Screen::Label> menu = menuOfPassage(j);
        ASSERT_FALSE(menu.isEmpty()) << "a click on the passage opens its note's menu: "
                                     << j.screen().describe().toStdString();
        j.click(menu.at(vltest::kNoteMenuComment).rect.center());
        const QRect done = j.waitForLabel("Done");
        ASSERT_FALSE(done.isEmpty()) << "the note line's card takes a comment";
        ASSERT_TRUE(j.waitForQuiet());
        j.type(words);
        j.click(done.center());
        ASSERT_TRUE(j.waitForRows(QStringLiteral("select count(*) from e_BookNote where notetitle = '%1' or "
                                                 "notes_text like '%%1%'")
                                      .arg(words),
            [](const QStringList &rows) { return rows.value(0) == "1"; }))
            << "the typed words are stored: " << words.toStdString();
    }
    EXPECT_EQ(j.rows("select notetitle from e_BookNote"), QStringList { "Card of lamps" });

    // 3. A formula: the card (note menu's Card), a new rich comment (Ctrl+N), the formula pasted
    // into it from the clipboard, Done.
    const QVector<Screen::Label> menu = menuOfPassage(j);
    ASSERT_FALSE(menu.isEmpty());
    j.click(menu.at(vltest::kNoteMenuCard).rect.center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) {
        return shown.shows("Question") && !cardPage(shown, "Quiet lamp words").isEmpty();
    })) << "the card shows: "
        << j.screen().describe().toStdString();
    const QString editing = vltest::newCardComment(j);
    ASSERT_TRUE(editing.isEmpty()) << editing.toStdString();
    ASSERT_TRUE(toClipboard(
        QStringLiteral("<p>Area <span class=\"math-tex\">\\(%1\\)</span></p>").arg(kFormulaTeX).toUtf8(),
        QStringLiteral("text/html")));
    // A person who sees nothing pasted (the editor was still starting under the keys) pastes again.
    bool pasted = false;
    for (int attempt = 0; attempt < 3 && !pasted; ++attempt) {
        ASSERT_TRUE(j.waitForQuiet());
        j.key("ctrl+v");
        pasted = j.waitForScreen(
            [](const Screen &shown) { return shown.webText().contains(kFormulaTeX); }, 15000, &s);
    }
    EXPECT_TRUE(pasted) << "the editor shows the pasted formula: " << s.describe().toStdString();
    j.click(j.screen().label("Done").center());
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notes_text like '%x^2 + y^2%'",
        [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "the formula comment is stored when Done returns";

    // 4. The card again (Done closed it): its page shows the typed words, the recording's speaker
    // and time, and the formula drawn as a picture (its TeX text gone from the page).
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.webs.isEmpty(); }))
        << "the card closes: " << j.screen().describe().toStdString();
    const QVector<Screen::Label> again = menuOfPassage(j);
    ASSERT_FALSE(again.isEmpty()) << "a click on the passage opens its note's menu";
    j.click(again.at(vltest::kNoteMenuCard).rect.center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            const QString text = shown.webText();
            return shown.webs.size() == 1 && text.contains("Quiet lamp words") && text.contains("00:0")
                && !text.contains(kFormulaTeX);
        },
        Journey::kWaitMs, &s))
        << "the card's page shows every comment, the formula as a picture: " << s.describe().toStdString();
    const QRect page = cardPage(s, "Quiet lamp words");
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(j.waitForShot("every-kind", [&](const QImage &shot) {
        return vltest::darkPixels(shot, page) > 300;
    })) << "the card's page is drawn";
    // The card's picture buttons name themselves while the pointer rests on them.
    {
        const Screen shown = j.screen();
        Screen rested;
        EXPECT_TRUE(vltest::restShowsName(j, shown.namedControl("Add Picture"), "Add Picture", &rested))
            << rested.describe().toStdString();
        EXPECT_TRUE(vltest::shotShowsToolTip(j, "card-button-name", rested)) << "the name is drawn";
        j.move(page.center());
        EXPECT_TRUE(j.waitForScreen([](const Screen &x) { return x.toolTip().isEmpty(); }));
    }

    // 5. The title retyped over the page: a click on it opens the box, Return stores it.
    j.click(QPoint(page.left() + page.width() / 4, page.top() + 20));
    ASSERT_TRUE(j.waitForQuiet());
    j.key("End");
    j.type(" on a card");
    const QRect belowTitle(page.left(), page.top() + 50, page.width(), 120);
    EXPECT_TRUE(j.waitForShot("typing-the-title", [&](const QImage &shot) {
        return vltest::darkPixels(shot, belowTitle) > 100;
    })) << "the card's page shows under the title box";
    j.key("Return");
    EXPECT_TRUE(j.waitForRows("select count(*) from e_BookNote where notetitle = 'Card of lamps on a card'",
        [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "the title typed over the card's page is stored: "
        << j.rows("select notetitle from e_BookNote").join(" / ").toStdString();

    // 6. The excerpt emptied in its box over the page: typing never empties an excerpt, and a
    // note whose typing stored nothing keeps its date.
    const QString dated = QStringLiteral("select highlight_text, note_date from e_BookNote where notetitle = "
                                         "'Card of lamps on a card'");
    ASSERT_TRUE(j.waitForQuiet());
    const QStringList before = j.rows(dated);
    ASSERT_FALSE(before.isEmpty());
    j.click(QPoint(page.left() + page.width() / 4, page.top() + 55));
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+a");
    j.key("Delete");
    const QRect excerptRow(page.left(), page.top() + 40, page.width() / 2, 30);
    EXPECT_TRUE(j.waitForShot("excerpt-emptied", [&](const QImage &shot) {
        return vltest::darkPixels(shot, excerptRow) < 20;
    })) << "the box over the excerpt is emptied";
    // A click beside the box ends it.
    j.click(QPoint(page.center().x(), page.bottom() - 80));
    EXPECT_TRUE(j.waitForShot("excerpt-kept", [&](const QImage &shot) {
        return vltest::darkPixels(shot, excerptRow) > 100;
    })) << "the card's page still shows the excerpt";
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_EQ(j.rows(dated).join(" / ").toStdString(), before.join(" / ").toStdString())
        << "the excerpt and the note's date are as they were";
    j.kill();
    EXPECT_EQ(
        j.rows("select count(*) from e_BookNote where notetitle = 'Card of lamps on a card' and notes_text "
               "like '%Quiet lamp%' and notes_text like '%x^2 + y^2%'"),
        QStringList { "1" })
        << "after a SIGKILL the note keeps its title and comments";
    EXPECT_EQ(j.rows("select count(*) from e_Media"), QStringList { "1" }) << "and its recording";
}
