// The reader's selection menu: the sixteen items it installs, the allow rule, the popup, the web
// and dictionary look-ups and the title and emphasis commands, over a text document in the engine.
#include "reader/MenuFixture.h"
#include "reader/ReaderDocument.h"

#include "base/SelectionMenuText.h"
#include "model/CvUndoManager.h"
#include "model/NoteTextEdit.h"
#include "platform/uikit/MenuController.h"
#include "reader/DictionaryLookUp.h"
#include "reader/FocusNote.h"
#include "reader/PageSelection.h"
#include "reader/ReaderMenus.h"
#include "reader/SelectionCommands.h"

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// The notifications a MenuLog is asked to follow here. An empty log in a test speaks for these
// names only.
const QStringList kPosted { "ResearchOnWeb", "UpdateResearchOnWeb", "RefreshAfterDBChange",
    "UpdateColorQueueMenu", "ActiveBookViewController" };

// Every action the selection menu or its popup may send.
const QStringList kActions { "copy:", "highlight:", "setTitleHighlight:", "setEmphasisHighlight:",
    "setCommentHighlight:", "dragDrop:", "speechText:", "highlightType1:", "highlightType2:",
    "highlightType3:", "highlightType4:", "textHighlight:", "audioHighlight:", "goDictionary:",
    "copyHighlight:", "pasteHighlight:", "goWiki:", "shareSelection:", "noteHighlight:", "delHighlight:" };

// The result follows the order of kActions and not that of the menu, so the expected lists in the
// tests have to be written in that order too.
QStringList allowed(const BookViewController &reader)
{
    QStringList list;
    for (const QString &action : kActions)
        if (reader.canPerformAction(action, {}))
            list << action;
    return list;
}

class SelectionMenuTest : public MenuTest
{
protected:
    // A selection of page 1 from one page point to another, as a request makes it; false when the
    // reader made none, which fails the test.
    bool select(const QPointF &from, const QPointF &to, bool text)
    {
        // Both ends lie on page 1, in page points, where y grows upwards: the first text line is
        // near 764 and the second near 751.
        const _PDF_Selection sel { 1, from, 1, to };
        reader->pageSelection().setPDFSelection(&sel, text, false);
        // Tells only that a selection list exists. The list can still be empty, which a test has
        // to check where it matters.
        return reader->pdfSelectionLst().has_value();
    }
};

} // namespace

TEST(SelectionMenuText, LookUpsTitlesAndEmphasisFollowTheirTextRules)
{
    struct Case
    {
        const char *why;
        QString text, expected;
    };
    // Only the ends are trimmed: the brackets and the full stop around "state-of-the-art" go,
    // while its hyphens stay because letters stand on both sides of them.
    const Case lookUps[] = {
        { "blanks, line breaks and punctuation go at both ends", " \n«Hund»!\t", "Hund" },
        { "inner punctuation stays", "(state-of-the-art.)", "state-of-the-art" },
        { "nothing but punctuation leaves nothing", " ...; ", "" },
    };
    for (const Case &c : lookUps) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SelectionMenuText::trimmedForLookUp(c.text), c.expected);
    }

    // The line has 120 + 2 + 178 = 300 characters. With the break removed first, the cut at 250
    // leaves 120 and 130. Cutting first would count the break's two characters and leave only 128
    // of the second kind.
    const QString line
        = QString(120, QLatin1Char('a')) + QStringLiteral("\r\n") + QString(178, QLatin1Char('b'));
    // In the last row the text has 249 + 2 = 251 UTF-16 units, so a plain cut at 250 would keep
    // half of a surrogate pair. The whole character is dropped and 249 remain.
    const Case titles[] = {
        { "line breaks go, then the first 250 characters", line,
            QString(120, QLatin1Char('a')) + QString(130, QLatin1Char('b')) },
        { "trimmed after the breaks are gone", "\n  Title \r\n", "Title" },
        { "a character of two units is not cut in half",
            QString(249, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F600"),
            QString(249, QLatin1Char('x')) },
    };
    for (const Case &c : titles) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SelectionMenuText::noteTitle(c.text, NoteTextEdit::kMaxTitleLength), c.expected);
    }

    // The first row guards against marking twice: a plain replacement of "cat" would put a second
    // pair of asterisks around the occurrence already marked.
    const struct
    {
        const char *why;
        QString excerpt, phrase, expected;
    } emphases[] = {
        { "one marked and one bare occurrence: both marked, each once", "a **cat** and a cat", "cat",
            "a **cat** and a **cat**" },
        { "a bare phrase is marked", "the dog", "dog", "the **dog**" },
        { "no phrase: unchanged", "the dog", "", "the dog" },
    };
    for (const auto &c : emphases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SelectionMenuText::emphasize(c.excerpt, c.phrase), c.expected);
    }
    EXPECT_EQ(SelectionMenuText::languageFamily("de-CH"), "de");
}

TEST_F(SelectionMenuTest, TheSixteenItemsAreInstalledInMenuOrderWithBlackSwatchesForTheColours)
{
    // The log has to exist before the reset, because the reset itself makes the post checked at
    // the end.
    MenuLog log(kPosted);
    BookViewController::resetMenuForBookSelect();
    const ui::MenuController &menu = ui::MenuController::shared();
    QStringList actions;
    for (const auto &item : menu.menuItems())
        actions << QString::fromLatin1(item.action);
    EXPECT_EQ(actions,
        QStringList({ "setTitleHighlight:", "setEmphasisHighlight:", "setCommentHighlight:", "dragDrop:",
            "speechText:", "highlightType1:", "highlightType2:", "highlightType3:", "highlightType4:",
            "textHighlight:", "audioHighlight:", "goDictionary:", "copyHighlight:", "pasteHighlight:",
            "goWiki:", "shareSelection:" }));
    // Five items come before the colours, so index 5 is the first of them. The swatches are looked
    // up by title, so a changed title would lose its picture.
    EXPECT_EQ(menu.menuItems().at(5).title, "HighlightType1") << "the colour items keep their literal titles";
    for (int slot = 0; slot < HighlightColorQueue::kSlots; ++slot) {
        SCOPED_TRACE(slot);
        const QImage swatch = menu.imageForTitle(HighlightColorQueue::menuItemTitle(slot));
        ASSERT_FALSE(swatch.isNull());
        // The middle pixel is sampled, where the shape of the swatch's edge cannot affect the
        // colour.
        EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(Qt::black));
    }
    EXPECT_TRUE(menu.imageForTitle("SetTitleHighlight").isNull())
        << "an item without a picture shows its title";
    ASSERT_EQ(log.names(), QStringList { "UpdateColorQueueMenu" }) << "the active reader paints the colours";
}

TEST_F(SelectionMenuTest, WithoutASelectionOnlyTheNoteCommandsAndWithoutAPdfOrUnderTheBrowserNothing)
{
    EXPECT_EQ(allowed(*reader), QStringList({ "noteHighlight:", "delHighlight:" }))
        << "no selection list: only the commands on the focus note";
    host.browser = true;
    EXPECT_TRUE(allowed(*reader).isEmpty()) << "the in-app browser on screen allows nothing";
    // The browser is closed again before the PDF is taken away, so that the second empty list has
    // the missing PDF as its only cause.
    host.browser = false;
    reader->document().setHandle(nullptr);
    EXPECT_TRUE(allowed(*reader).isEmpty()) << "no open PDF allows nothing";
}

TEST_F(SelectionMenuTest, UnderTheBrowserOpeningTheMenuOnlyRefreshesTheWebLookUp)
{
    auto focus = storedNote("N1", { { "highlight_text", "  the lazy dog. " } });
    reader->focus().setNote(focus);
    host.browser = true;
    MenuLog log(kPosted);
    reader->menus().openContextualMenuAt({ 300, 300 }, false);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr);
    // The whole list is compared, so it also shows that the reader did not announce itself as
    // active, as it does when a popup really opens.
    EXPECT_EQ(log.names(), QStringList { "UpdateResearchOnWeb" });
    EXPECT_EQ(log.last("UpdateResearchOnWeb").value("text"), "the lazy dog");
    EXPECT_EQ(log.last("UpdateResearchOnWeb").value("lan"), "pp")
        << "no guess: the preferred language's family";
}

TEST_F(SelectionMenuTest, AWebLookUpSendsTheTrimmedTextWithItsLanguageAndAnchor)
{
    MenuLog log(kPosted);
    // The second argument marks an update of a look-up already open. The same call without it,
    // just below, does post with an empty text.
    reader->selectionCommands().goWiki({}, true);
    EXPECT_TRUE(log.posts.isEmpty()) << "an update without text sends nothing";

    reader->selectionCommands().goWiki({});
    ASSERT_EQ(log.names(), QStringList { "ResearchOnWeb" }) << "a new look-up opens even without text";
    EXPECT_EQ(log.last("ResearchOnWeb").value("text"), "");

    auto focus
        = storedNote("N1", { { "highlight_text", "\"the quick brown fox jumps over the lazy dog\"" } });
    reader->focus().setNote(focus);
    // The marker occurs in the note's text, and the language then comes from the guess. The
    // browser test sets no marker and gets the preferred language instead.
    host.languageMarker = "quick brown";
    // Emptied so that first() and last() below both mean the post of the next call and not the
    // earlier look-up with no text.
    log.clear();
    reader->selectionCommands().goWiki({});
    const QVariantMap info = log.last("ResearchOnWeb");
    EXPECT_EQ(info.value("text"), "the quick brown fox jumps over the lazy dog");
    EXPECT_EQ(info.value("lan"), "xx") << "the guess's first two letters";
    EXPECT_EQ(info.value("view").value<void *>(), static_cast<void *>(workspace.get()));
    EXPECT_EQ(info.value("rect").toRectF(), reader->menus().lastContextMenuRect());
    EXPECT_EQ(info.value("browserMode"), 2);
    EXPECT_EQ(log.posts.first().sender, static_cast<const void *>(reader.get()));
}

TEST_F(SelectionMenuTest, OnlyTheActiveReaderRefreshesTheWebLookUp)
{
    // The note supplies a text. An update without one sends nothing anyway, so the empty log below
    // would otherwise prove nothing about the active reader.
    reader->focus().setNote(storedNote("N1", { { "highlight_text", "dog" } }));
    MenuLog log(kPosted);
    ActiveReader::setReader(nullptr);
    reader->selectionCommands().updateResearch();
    EXPECT_TRUE(log.posts.isEmpty());
    ActiveReader::setReader(reader);
    reader->selectionCommands().updateResearch();
    EXPECT_EQ(log.names(), QStringList { "UpdateResearchOnWeb" });
}

TEST_F(SelectionMenuTest, ALongTitleBecomesOneLineOf250AndTheSameTitleAgainAddsNoUndoStep)
{
    auto note = storedNote("N1");
    // The untitled note is saved first, so that what is read from disk later shows the work of
    // setNoteTitle() and not of this set-up.
    ASSERT_TRUE(tool()->savedb());
    MenuLog log(kPosted);
    // The parts are 100 + 1 + 100 + 2 + 97 = 300 characters. Without the breaks 297 remain, and
    // the cut at 250 keeps 50 of the last part.
    const QString text = QString(100, QLatin1Char('t')) + "\n" + QString(100, QLatin1Char('u')) + "\r\n"
        + QString(97, QLatin1Char('v'));
    ASSERT_EQ(text.size(), 300);
    reader->selectionCommands().setNoteTitle(text, note);
    const QString expected
        = QString(100, QLatin1Char('t')) + QString(100, QLatin1Char('u')) + QString(50, QLatin1Char('v'));
    EXPECT_EQ(diskNote("N1")->notetitle(), expected) << "on disk when the call returns";
    EXPECT_EQ(host.titlesEntered(), 1) << "a first title counts for the coaching";
    ASSERT_EQ(log.names(), QStringList { "RefreshAfterDBChange" });
    EXPECT_EQ(log.last("RefreshAfterDBChange").value("topicid"), "T1");

    CvUndoManager *undo = CvUndoManager::sharedInstance();
    ASSERT_TRUE(undo->canUndo());
    // The raw passage still has 300 characters and differs from the stored title. Only a
    // comparison made after joining and cutting finds the two equal and leaves the note alone.
    reader->selectionCommands().setNoteTitle(text, note);
    EXPECT_EQ(log.posts.size(), 1) << "the same passage again changes nothing";
    undo->undo();
    EXPECT_TRUE(diskNote("N1")->notetitle().isEmpty()) << "one undo step back to no title, on disk too";
    EXPECT_FALSE(undo->canUndo()) << "the second choice added no step";

    reader->selectionCommands().setNoteTitle(" \n ", note);
    // The count is still 1 after the undo as well, so the undo added no post of its own under the
    // followed names.
    EXPECT_EQ(log.posts.size(), 1) << "no title and an empty text: nothing";
}

TEST_F(SelectionMenuTest, EmphasisMarksEachOccurrenceOnceAndMergesTheNewHighlight)
{
    // The members start at style 5, so a change of colour shows. A note of colour 3 gives its
    // member colour 11, written 0b, and a note of colour 11, written 1b, gives 09: the note's
    // leading digit is not carried over. The phrase is trimmed before the search, so " cat, "
    // finds "cat".
    const struct
    {
        const char *why;
        QString noteStyle, excerpt, memberText;
        QString excerptAfter, memberStyle;
    } cases[] = {
        { "the Part's case: one marked, one bare", "tarnel-annotation3", "a **cat** sat by a cat", " cat, ",
            "a **cat** sat by a **cat**", "tarnel-annotation0b" },
        { "a note of colour 11 gives its member colour 9", "tarnel-annotation1b", "big dog", "dog",
            "big **dog**", "tarnel-annotation09" },
        { "no excerpt: merged, nothing marked, the member keeps its colour", "tarnel-annotation3", "", "dog",
            "", "tarnel-annotation5" },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // A new pair of ids for each row, so that no row finds the text, colour or group left by
        // the one before.
        auto note = storedNote(QStringLiteral("N%1").arg(++n),
            { { "highlight_text", c.excerpt }, { "highlight_style", c.noteStyle }, { "startpage", 1 },
                { "endpage", 1 }, { "startpos", "1,2" }, { "endpos", "3,4" } });
        auto member = storedNote(QStringLiteral("M%1").arg(n),
            { { "highlight_text", c.memberText }, { "highlight_style", "tarnel-annotation5" },
                { "startpage", 1 }, { "endpage", 1 }, { "startpos", "5,6" }, { "endpos", "7,8" } });
        reader->selectionCommands().emphasizeInNote(note, member);
        // One record read back at a time: each lives in the fresh context of its read.
        const auto noteStored = diskNote(note->noteid());
        ASSERT_TRUE(noteStored) << "on disk when the call returns";
        EXPECT_EQ(noteStored->highlight_text(), c.excerptAfter);
        const auto memberStored = diskNote(member->noteid());
        ASSERT_TRUE(memberStored);
        EXPECT_EQ(memberStored->highlight_style(), c.memberStyle);
        // Checked in each row, the one without an excerpt included: joining the group does not
        // depend on any text having been marked.
        EXPECT_EQ(memberStored->groupnoteid(), note->noteid()) << "the new highlight joins the note's group";
    }
}

TEST_F(SelectionMenuTest, CommandsWithoutAPdfOrASelectionDoNothing)
{
    auto note = storedNote("N1", { { "notetitle", "Kept" } });
    // A card is being edited, so the title and comment commands have a target. When they still do
    // nothing, the missing selection or PDF is the cause.
    host.editing = note;
    MenuLog log(kPosted);
    const char *const commands[]
        = { "setTitleHighlight:", "setEmphasisHighlight:", "setCommentHighlight:", "goDictionary:" };
    for (bool pdf : { true, false }) {
        reader->document().setHandle(pdf ? m_bridge->handle : nullptr);
        for (const char *command : commands) {
            SCOPED_TRACE(command);
            // The return value tells that the action is known, not that it changed anything. It is
            // true here although each command stops early, and false only for the unknown name at
            // the end.
            EXPECT_TRUE(reader->performMenuAction(QString::fromLatin1(command), {}));
        }
    }
    EXPECT_TRUE(log.posts.isEmpty());
    EXPECT_EQ(note->notetitle(), "Kept");
    EXPECT_TRUE(host.comments.isEmpty());
    EXPECT_EQ(reader->dictionary().referenceController(), nullptr);
    EXPECT_FALSE(reader->performMenuAction("noSuchAction:", {}));
}

TEST_F(SelectionMenuTest, AColourItemMakesItsQueueColourTheDefaultKeepingTheFill)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // The fourth colour item takes the fourth entry, 9. The default style ending in 14 keeps its
    // leading digit, the fill, and changes the last one, which gives 19.
    defaults.setObject(QVariantList { 5, 0, 2, 9 }, HighlightColorQueue::kQueueKey);
    defaults.setObject(QStringLiteral("tarnel-annotation14"), HighlightColorQueue::kDefaultStyleKey);
    auto existing = storedNote("N1", { { "highlight_style", "tarnel-annotation2c" } });
    reader->focus().setNote(existing);
    EXPECT_TRUE(reader->performMenuAction("highlightType4:", {}));
    EXPECT_EQ(HighlightColorQueue::defaultStyle(), "tarnel-annotation19");
    EXPECT_EQ(existing->highlight_style(), "tarnel-annotation2c") << "the focus note keeps its colour";
}

TEST_F(SelectionMenuTest, AnAreaSelectionWithNoNoteUnderItOffersHighlightingSpeechWikiAndCopy)
{
    ASSERT_TRUE(select({ 50, 775 }, { 400, 700 }, false)) << "the reader makes no selection from a request";
    // select() only shows that the list exists. An empty list would make the allowed actions below
    // speak for a different state.
    ASSERT_FALSE(reader->pdfSelectionLst()->isEmpty());
    EXPECT_EQ(allowed(*reader),
        QStringList({ "copy:", "highlight:", "speechText:", "highlightType1:", "highlightType2:",
            "highlightType3:", "highlightType4:", "textHighlight:", "audioHighlight:", "goWiki:" }))
        << "no dictionary, title or emphasis for an area";

    select({ 56, 764 }, { 400, 764 }, true);
    EXPECT_TRUE(reader->canPerformAction("goDictionary:", {})) << "a text selection looks words up";
    // The title command needs a card to write to as well as a selected text, and this supplies the
    // card.
    host.editing = storedNote("N1");
    EXPECT_TRUE(reader->canPerformAction("setTitleHighlight:", {})) << "the note line edits a card";
    // The text selection and the edited card both stay as they were, so the actions that drop out
    // do so because of the review alone.
    host.reviewing = true;
    EXPECT_EQ(allowed(*reader),
        QStringList({ "copy:", "setTitleHighlight:", "speechText:", "goDictionary:", "goWiki:" }))
        << "while cards are reviewed nothing is highlighted";
}

TEST_F(SelectionMenuTest, TheMenuOpensOnTheSideItIsToldWithTheCopyItemFirst)
{
    ASSERT_TRUE(select({ 56, 764 }, { 400, 764 }, true)) << "the reader makes no selection from a request";
    auto other = std::make_shared<BookViewController>();
    // Another reader is made active first. Otherwise the menu's reader might be active already,
    // and the post checked below would not show that opening a menu activates it.
    ActiveReader::setReader(other);
    MenuLog log(kPosted);
    reader->menus().openContextualMenuAt({ 300, 400 }, true);
    auto menu = ui::PopupMenu::shownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->items().first().title, "CopyHighlight");
    // The flag puts the anchor above the point: its centre is at 400 - 20 = 380, and a square of
    // 10 points around (300, 380) starts at (295, 375).
    EXPECT_EQ(reader->menus().lastContextMenuRect(), QRectF(295, 375, 10, 10)) << "20 points above the point";
    EXPECT_LE(ui::PopupMenu::shownMenuFrame().bottom(), reader->menus().lastContextMenuRect().top() + 0.5)
        << "the menu stands above it";
    EXPECT_EQ(log.names(), QStringList { "ActiveBookViewController" }) << "a menu activates its reader";

    // With the flag off the anchor goes below: the centre is at 5 + 20 = 25, so the square starts
    // at y 20.
    reader->menus().openContextualMenuAt({ 300, 5 }, false);
    EXPECT_EQ(reader->menus().lastContextMenuRect(), QRectF(295, 20, 10, 10))
        << "centred 20 points below the point";
    EXPECT_GE(ui::PopupMenu::shownMenuFrame().top(), reader->menus().lastContextMenuRect().bottom() - 0.5);
}

TEST_F(SelectionMenuTest, AThreeLetterLookUpGuessesItsLanguageFromTheTextAroundItButSendsTheWord)
{
    // The word "fox" of the first line, as the engine selects it.
    QRectF fox;
    // Walks along the first line in steps of 2 points until the engine returns the word. The
    // position is searched for because it depends on the widths of the letters before it.
    for (double x = 56; x < 500 && fox.isNull(); x += 2) {
        const SelectionPieces word = wordAt(1, { x, 763 });
        if (word.size() == 1 && m_bridge->api->copySelToText(word, true).trimmed() == "fox")
            fox = word.first().rect;
    }
    ASSERT_FALSE(fox.isNull());
    // Both ends lie 1 point inside the word's rectangle, so that the selection does not take in a
    // neighbouring character.
    ASSERT_TRUE(select({ fox.left() + 1, fox.center().y() }, { fox.right() - 1, fox.center().y() }, true))
        << "the reader makes no selection from a request";
    ASSERT_EQ(reader->pdfSelectionLst()->size(), 1);
    // The marker does not occur in "fox" itself. The guess can therefore succeed only if the
    // surrounding text was analysed, while the look-up still sends the bare word.
    host.languageMarker = "lazy dog";
    MenuLog log(kPosted);
    reader->selectionCommands().goWiki({});
    const QVariantMap info = log.last("ResearchOnWeb");
    EXPECT_EQ(info.value("text"), "fox");
    EXPECT_EQ(info.value("lan"), "xx") << "the lines around the word tell the language";
    ASSERT_FALSE(host.analysed.isEmpty());
    EXPECT_TRUE(host.analysed.last().contains("line 2")) << "100 points above and below take the next lines";

    // The opposite case: most of the line is selected, and at 50 characters or more the text
    // analysed has to be exactly the text sent, with no lines around it.
    select({ 56, 764 }, { 500, 764 }, true);
    reader->selectionCommands().goWiki({});
    EXPECT_GT(log.last("ResearchOnWeb").value("text").toString().size(), 49);
    EXPECT_EQ(host.analysed.last(), log.last("ResearchOnWeb").value("text"))
        << "a long text tells its own language";
}

TEST_F(SelectionMenuTest, TheTitleAndCommentCommandsTakeTheSelectedTextForTheCardTheNoteLineEdits)
{
    auto note = storedNote("N1");
    host.editing = note;
    // The selection runs from the first line down into the second, so the text contains a line
    // break for the title command to remove.
    ASSERT_TRUE(select({ 56, 764 }, { 500, 751 }, true)) << "the reader makes no selection from a request";
    reader->performMenuAction("setTitleHighlight:", {});
    const auto titled = diskNote("N1");
    ASSERT_TRUE(titled) << "on disk when the call returns";
    EXPECT_TRUE(titled->notetitle().startsWith("Page 1 line 1: the quick brown fox"))
        << titled->notetitle().toStdString();
    EXPECT_FALSE(titled->notetitle().contains('\n')) << "two lines become one";
    reader->performMenuAction("setCommentHighlight:", {});
    ASSERT_EQ(host.comments.size(), 1);
    // The comment goes to the host and not into the stored note, and it has to contain the second
    // line of the selection too.
    EXPECT_TRUE(host.comments.first().contains("line 2"));
}
