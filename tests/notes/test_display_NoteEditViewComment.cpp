// Comment editing in the card editor with the real editor page: the comment button, what
// SaveTextNote carries, the note line's delayed add text and the closing after it.
#include "NoteEditFixture.h"

#include "model/ModelNotifications.h"
#include "notes/NoteEditViewController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/web/WebView.h"
#include "support/ShotChecks.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QKeyEvent>

using vltest::NoteEditTest;

namespace {
// The editor page loads and answers in real time, while the card's own delays run on fnd::Clock.
// This is the limit for the real waits, in milliseconds.
constexpr int kWaitMs = 20000;

// The user info of each notification of the given names, in order.
class Heard
{
public:
    // Starts listening on construction, so where a test creates the object decides which
    // notifications count. The callbacks hold this, so the object must stay where it was made, and
    // the destructor has to remove them before it goes.
    explicit Heard(const QStringList &names)
    {
        for (const QString &name : names) {
            fnd::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const fnd::Notification &n) {
                    posted.append({ n.name(), n.userInfo() });
                });
        }
    }
    ~Heard() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }
    QStringList names() const
    {
        QStringList out;
        for (const auto &p : posted)
            out << p.first;
        return out;
    }
    QList<std::pair<QString, QVariantMap>> posted;
};

// The page counts as ready once its editorData has arrived as a string. An empty string is enough,
// since a new comment has no text. Before a comment is open there is no controller, and the answer
// is false.
bool pageReady(NoteEditView &editor)
{
    NoteEditViewController *web = editor.commentController();
    return web && web->webEditor() && web->webEditor()->mirrorValue(QStringLiteral("editorData")).isString();
}
} // namespace

class NoteEditCommentTest : public NoteEditTest
{
protected:
    // Opens the card by notification, the way the program does, and returns the view that the note
    // line holds. The reference is good only until the card closes.
    NoteEditView &openOn(const QString &noteid)
    {
        post(notif::kPopupEditNote,
            { { "note", QVariant::fromValue(tool()->getNoteFromId(noteid)) }, { "hasNoteLine", true } });
        settle();
        return *line->noteEditView();
    }
    // Opens a new text comment with the comment button and waits for its page.
    void startComment(NoteEditView &editor)
    {
        editor.commentButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        // The button opens the editor through the clock with no delay, so it takes an advance of 0
        // for the comment to begin.
        fnd::Clock::advance(0);
        ASSERT_TRUE(editor.isCommenting());
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // and may report further failures that follow from this one.
        ASSERT_TRUE(vltest::waitUntil([&] { return pageReady(editor); }, kWaitMs));
    }
    // Calls a function inside the page, then waits for the mirrored text to differ from what it
    // was. The page must be ready, and the text must change something, or the wait runs out and
    // fails.
    void type(NoteEditView &editor, const char *function, const QString &text)
    {
        ui::WebView *web = editor.commentController()->webEditor();
        const QString before = web->mirrorValue(QStringLiteral("editorData")).toString();
        web->call(QString::fromLatin1(function), { text });
        ASSERT_TRUE(vltest::waitUntil(
            [&] { return web->mirrorValue(QStringLiteral("editorData")).toString() != before; }, kWaitMs));
    }
};

TEST_F(NoteEditCommentTest, TheCommentButtonOpensANewTextAndDoneSavesItsHtml)
{
    makeNotebook(1);
    NoteEditView &editor = openOn("n1");
    // Listens before the comment is opened, so the ShowHUD of the opening comes first in the list
    // and SaveTextNote is found at index 1.
    Heard heard({ "SaveTextNote", "CreateSubNote", "ShowHUD" });
    startComment(editor);
    EXPECT_EQ(editor.commentController()->editText(), "") << "a new comment starts empty";
    settle();
    const QRectF card = editor.editFrameView()->frame();
    // The editor is 300 high and sits on the 40 point toolbar. In a card 500 high its top would be
    // at 500 - 40 - 300 = 160.
    EXPECT_EQ(
        editor.commentController()->view()->frame(), QRectF(0, card.height() - 40 - 300, card.width(), 300));
    // The comment button itself turns into Done, so this reference stays valid for the checks
    // after the comment is closed.
    ui::Button &done = *editor.commentButton();
    EXPECT_EQ(done.titleForState(ui::ControlStateNormal), "Done");
    const qreal titleWidth = done.titleLabel()->sizeThatFits(QSizeF()).width();
    // The left inset is taken off first, because the title has only the remaining width. It must
    // be at least as wide as the label asks for, or the word would be cut.
    const QRectF content = done.bounds().adjusted(done.contentEdgeInsets().left, 0, 0, 0);
    EXPECT_GE(done.titleRectForContentRect(content).width(), titleWidth) << "the whole title shows";
    EXPECT_EQ(done.frame().x(), 10) << "in its place at the toolbar's left end";
    EXPECT_TRUE(editor.moreButton()->isHidden());
    EXPECT_FALSE(editor.zoomEditButton()->isHidden());
    EXPECT_TRUE(editor.writing());

    type(editor, "CKEDITOR.instances.editor1.insertHtml", "<b>bold</b> word");
    // The same button that opened the comment now ends it, and the save is complete when this call
    // returns.
    editor.commentButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(editor.isCommenting());
    EXPECT_EQ(done.frame().width(), 44) << "back to the width of its image";
    EXPECT_FALSE(editor.audioButton()->isHidden()) << "the button beside it shows again";
    ASSERT_EQ(heard.names(), QStringList({ "ShowHUD", "SaveTextNote", "CreateSubNote" }));
    const QVariantMap saved = heard.posted.at(1).second;
    EXPECT_EQ(saved.value("text").toString(), "bold word");
    // The text went in with a b tag and comes back from the page with strong, so the check looks
    // for the closing strong tag.
    EXPECT_TRUE(saved.value("html").toString().contains("bold</strong> word"))
        << saved.value("html").toString().toStdString();
    EXPECT_GT(saved.value("size").toSizeF().height(), 40);
    EXPECT_EQ(heard.posted.at(2).second.value("type").toString(), "text") << "a new comment";

    // The comment is the note's and in the store file before Done returns.
    const QVariantList items = tool()->getNoteFromId("n1")->notes();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().toMap().value("type").toString(), "HtmlNote");
    EXPECT_EQ(items.first().toMap().value("text").toString(), "bold word");
    // Counts the row in the database file itself, which shows that the comment was written out and
    // is not just held by the note in memory.
    const QStringList stored = vltest::sqliteRows(
        m_folder, "select count(*) from e_BookNote where noteid = 'n1' and notes_text like '%bold word%'");
    EXPECT_EQ(stored, QStringList { "1" });
}

TEST_F(NoteEditCommentTest, UntouchedTextIsNotSavedAndLineBreaksAloneArePlain)
{
    makeNotebook(1);
    NoteEditView &editor = openOn("n1");
    Heard heard({ "SaveTextNote" });
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    // Set to true first, so the test can tell the two endings apart: closing an untouched comment
    // leaves the flag, and saving a text clears it.
    defaults.setBool(true, DigestView::kLastTitleFirstKey);
    startComment(editor);
    // Taken while the editor is open. The count must hold for 399 ms after the ending and drop by
    // one at 400, when the faded view is removed.
    const qsizetype withEditor = editor.editFrameView()->subviews().size();
    editor.endNoteEditMode(true);
    EXPECT_FALSE(editor.isCommenting()) << "closed all the same";
    EXPECT_EQ(heard.names(), QStringList {}) << "nothing changed, nothing saved";
    EXPECT_TRUE(defaults.boolForKey(DigestView::kLastTitleFirstKey)) << "an empty text leaves it";
    fnd::Clock::advance(399);
    EXPECT_EQ(editor.editFrameView()->subviews().size(), withEditor) << "still fading";
    fnd::Clock::advance(1);
    EXPECT_EQ(editor.editFrameView()->subviews().size(), withEditor - 1) << "gone 0.4 s later";

    fnd::Clock::advance(500);
    startComment(editor);
    type(editor, "CKEDITOR.instances.editor1.insertText", "a line");
    editor.endNoteEditMode(true);
    ASSERT_EQ(heard.names(), QStringList { "SaveTextNote" });
    // Compares the whole map, so an extra html or size entry would fail even with the right text.
    EXPECT_EQ(heard.posted.first().second, (QVariantMap { { "text", "a line" } })) << "no html, no size";
    EXPECT_FALSE(defaults.boolForKey(DigestView::kLastTitleFirstKey)) << "a text was written";
}

// The second addText comes 300 ms after the first and restarts the half second. Nothing is open at
// 799 ms, though the first call alone would have opened at 500, and the editor appears at 800.
TEST_F(NoteEditCommentTest, AddTextRunsOnceAndDoneThenClosesTheCardASecondAfterTheComment)
{
    makeNotebook(1);
    NoteEditView &editor = openOn("n1");
    Heard hints({ "ShowHUD" });

    editability.editable = false;
    editor.addText();
    // Longer than the half second that addText waits, so a closed editor here means the call was
    // refused and not that it is still pending.
    fnd::Clock::advance(600);
    EXPECT_FALSE(editor.isCommenting()) << "a note that may not be edited";

    editability.editable = true;
    editor.addText();
    fnd::Clock::advance(300);
    editor.addText();
    fnd::Clock::advance(499);
    EXPECT_FALSE(editor.isCommenting());
    fnd::Clock::advance(1);
    EXPECT_TRUE(editor.isCommenting());
    EXPECT_EQ(hints.names(), QStringList { "ShowHUD" }) << "two calls within half a second open one editor";

    ASSERT_TRUE(vltest::waitUntil([&] { return pageReady(editor); }, kWaitMs));
    type(editor, "CKEDITOR.instances.editor1.insertText", "done");
    // Created after the typing, so it hears just what the ending sets off.
    Heard heard({ "CancelEditNote", "CreateSubNote" });
    editor.commentButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(heard.names(), QStringList { "CreateSubNote" });
    // The card closes exactly 1000 ms after Done: it is still there at 999. After the next step
    // the line has let go of the view, so editor must not be used any more.
    fnd::Clock::advance(999);
    EXPECT_TRUE(line->noteEditView());
    fnd::Clock::advance(1);
    EXPECT_EQ(heard.names(), QStringList({ "CreateSubNote", "CancelEditNote" }));
    EXPECT_EQ(line->noteEditView(), nullptr) << "the card closed itself";
}

TEST_F(NoteEditCommentTest, TheFullEditSettingTakesTheCardsHeightAndZoomingMovesTheEditorAtOnce)
{
    makeNotebook(1);
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    // Stored before the card opens, because the editor is expected to take the full height from
    // its first layout.
    defaults.setBool(true, NoteEditView::kFullEditKey);
    NoteEditView &editor = openOn("n1");
    startComment(editor);
    settle();
    const QRectF card = editor.editFrameView()->frame();
    // From 4 points below the top down to the 40 point toolbar, hence 44 less than the card. A
    // card 500 high gives an editor from y 4 to y 460.
    const QRectF full(0, 4, card.width(), card.height() - 44);
    EXPECT_EQ(editor.commentController()->view()->frame(), full) << "4 points below the card's top";

    // Zooming changes the stored setting as well as the frame. The frame is compared with no clock
    // step in between, so an animated move would fail.
    editor.zoomEdit();
    EXPECT_FALSE(defaults.boolForKey(NoteEditView::kFullEditKey));
    EXPECT_EQ(editor.commentController()->view()->frame(), QRectF(0, card.height() - 340, card.width(), 300))
        << "at once, no animation";
    editor.zoomEdit();
    EXPECT_EQ(editor.commentController()->view()->frame(), full);
    // Removes the key instead of writing false, so later tests find the setting as if it had never
    // been chosen.
    defaults.removeObjectForKey(NoteEditView::kFullEditKey);
}

// A person types at once after the click: into the card's window before the editor is there,
// into the editor while its page starts. Every key goes in, in order, and Done saves them.
TEST_F(NoteEditCommentTest, KeysTypedBeforeTheEditorIsReadyGoIntoTheComment)
{
    makeNotebook(1);
    NoteEditView &editor = openOn("n1");
    Heard heard({ "SaveTextNote" });
    // A bare window with no text field. Keys sent here can reach the comment only if the card's
    // code picks them up itself.
    QWidget cardWindow; // the window the click was in, with the keyboard
    cardWindow.show();
    QApplication::setActiveWindow(&cardWindow);
    // Sends a press and a release for each character straight to the widget. Qt's codes for
    // letters are those of the capitals, hence toUpper, with Shift added for a real capital. A
    // line break is sent as Return with "\r", as a keyboard does.
    const auto typeInto = [](QWidget *into, const QString &text) {
        for (const QChar c : text) {
            const bool line = c == QLatin1Char('\n');
            const int key = line ? int(Qt::Key_Return) : int(c.toUpper().unicode());
            const QString sent = line ? QStringLiteral("\r") : QString(c);
            QKeyEvent down(QEvent::KeyPress, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, sent);
            QCoreApplication::sendEvent(into, &down);
            QKeyEvent up(QEvent::KeyRelease, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, sent);
            QCoreApplication::sendEvent(into, &up);
        }
    };

    editor.commentButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Typed between the click and the clock step that opens the editor, so at this moment there is
    // no comment to receive the keys.
    typeInto(&cardWindow, "Early ");
    fnd::Clock::advance(0);
    ASSERT_TRUE(editor.isCommenting());
    NoteEditViewController &comment = *editor.commentController();
    // Guards the test itself: with the page already up, the keys below would take the ordinary way
    // and the holding of early keys would go untested.
    ASSERT_FALSE(pageReady(editor)) << "the keys below are typed while the page starts";
    EXPECT_TRUE(comment.dirty()) << "what was typed counts before the page is there";
    typeInto(comment.webEditor()->widget(), "bird\nsings");
    EXPECT_EQ(comment.editText(), "Early bird\nsings") << "and reads back before it is";
    // Ready does not mean that the held keys have arrived, so a second wait looks for the last
    // word in the page's own text.
    ASSERT_TRUE(vltest::waitUntil([&] { return comment.isReady() && pageReady(editor); }, kWaitMs));
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return comment.webEditor()->mirrorValue("editorData").toString().contains("sings"); }, kWaitMs))
        << "the held keys reach the page";
    QWidget *web = comment.webEditor()->widget();
    // The web view may pass the focus to a child widget, so a descendant counts as well. Asking
    // the window for its focus widget works without the window being the active one.
    QWidget *focused = web->window()->focusWidget();
    EXPECT_TRUE(focused && (focused == web || web->isAncestorOf(focused)))
        << "the editor took the keyboard focus of its window";
    editor.commentButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(heard.names(), QStringList { "SaveTextNote" });
    EXPECT_EQ(heard.posted.first().second.value("text").toString(), "Early bird\nsings");
    // The wildcard between the two words allows for whatever stands for the line break in the
    // stored text.
    EXPECT_EQ(
        vltest::sqliteRows(m_folder,
            "select count(*) from e_BookNote where noteid = 'n1' and notes_text like '%Early bird%sings%'"),
        QStringList { "1" });
}

// The comment editor's page is built into the program; with it gone the editor never reports.
TEST_F(NoteEditCommentTest, WithoutItsPageTheEditorGivesTheCommentBackUnchanged)
{
    // The html and the plain text differ, so the check on editText() below tells which of the two
    // is handed back.
    const QVariantMap comment { { "type", CvBookNote::kHtmlNote }, { "html", "<p><b>kept</b> as it was</p>" },
        { "text", "kept as it was" } };
    makeNotebook(0);
    auto note = storeNote("c1", "commented", { { "notes", QVariantList { comment } } });
    NoteEditView &editor = openOn("c1");
    Heard heard({ "SaveTextNote" });
    // Unregisters the resource that holds the page, so the editor started on the next line finds
    // nothing to load. It is registered again right after that and before the first assertion,
    // which could otherwise end the test and leave later ones without the page.
    Q_CLEANUP_RESOURCE(ckeditor_page);
    editor.startNoteEditMode({ { "note", QVariant::fromValue(note) }, { "index", 0 } });
    Q_INIT_RESOURCE(ckeditor_page);
    ASSERT_TRUE(editor.isCommenting());
    // Lets any waiting load result be delivered before the contents are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor.commentController()->contentsLoaded());
    EXPECT_EQ(editor.commentController()->editText(), comment.value("html").toString())
        << "the owner reads its own text";
    editor.endNoteEditMode(true);
    EXPECT_EQ(heard.names(), QStringList {}) << "nothing to save over the comment";
    EXPECT_EQ(note->notes(), QVariantList { comment });
}

TEST_F(NoteEditCommentTest, AMegabyteCommentLoadsAndComesBackWhole)
{
    // Each round adds 999 characters and a line break, so 1000 rounds reach 1,000,000 and the chop
    // leaves 999,999. Every line carries its own number, so a lost or swapped line makes the
    // comparison fail.
    QString text;
    for (int i = 0; text.size() < 1'000'000; ++i)
        text += QStringLiteral("line %1 ").arg(i).leftJustified(999, QLatin1Char('x')) + QLatin1Char('\n');
    text.chop(1);
    const QVariantMap comment { { "type", CvBookNote::kTextNote }, { "text", text } };
    makeNotebook(0);
    auto note = storeNote("big", "big", { { "notes", QVariantList { comment } } });
    NoteEditView &editor = openOn("big");
    Heard heard({ "SaveTextNote" });
    editor.startNoteEditMode({ { "note", QVariant::fromValue(note) }, { "index", 0 } });
    // This page has a megabyte to take in, so the limit is three times the usual one.
    ASSERT_TRUE(vltest::waitUntil([&] { return pageReady(editor); }, 3 * kWaitMs));
    EXPECT_EQ(editor.commentController()->editText(), text) << "every line arrived";
    editor.endNoteEditMode(true);
    EXPECT_EQ(heard.names(), QStringList {}) << "untouched";
    EXPECT_EQ(note->notes(), QVariantList { comment });

    fnd::Clock::advance(500);
    // Opens the same comment again, since the first pass had to end untouched to show that loading
    // and reading back alone cause no save.
    editor.startNoteEditMode({ { "note", QVariant::fromValue(note) }, { "index", 0 } });
    ASSERT_TRUE(vltest::waitUntil([&] { return pageReady(editor); }, 3 * kWaitMs));
    type(editor, "CKEDITOR.instances.editor1.insertText", "!");
    editor.endNoteEditMode(true);
    ASSERT_EQ(heard.names(), QStringList { "SaveTextNote" });
    const QString saved = heard.posted.first().second.value("text").toString();
    EXPECT_EQ(saved.size(), text.size() + 1) << "the whole text and the typed mark";
    // The length alone would not notice breaks exchanged for other characters, so they are counted
    // separately.
    EXPECT_EQ(saved.count(QLatin1Char('\n')), text.count(QLatin1Char('\n')));
}

TEST_F(NoteEditCommentTest, TheShownNoteDeletedWhileACommentIsWrittenStillHandsItsTextOver)
{
    // Two notes, so that after n1 is deleted n2 is left and moves up to index 0, the index the
    // editor still has.
    makeNotebook(2);
    NoteEditView &editor = openOn("n1");
    startComment(editor);
    type(editor, "CKEDITOR.instances.editor1.insertText", "late words");
    // Deletes, saves and then posts the refresh by hand, which is what makes the card rebuild its
    // list while the comment is open.
    main()->deleteObject(tool()->getNoteFromId("n1"));
    ASSERT_TRUE(tool()->savedb());
    post(notif::kRefreshAfterDBChange);
    fnd::Clock::advance(1000);
    settle();
    // Compares addresses: it must be the same view, because a rebuilt one would have lost the
    // typed words.
    ASSERT_EQ(line->noteEditView(), &editor) << "the editor stays open";
    // The list without the shown note keeps the scroll offset and clamps the index.
    EXPECT_EQ(editor.noteInfoIndex(), 0);
    EXPECT_EQ(editor.titleButton()->titleForState(ui::ControlStateNormal), "1 / 1");
    // Created after the deletion, so a save heard here comes from the ending and not from the
    // refresh.
    Heard heard({ "SaveTextNote" });
    editor.endNoteEditMode(true);
    ASSERT_EQ(heard.names(), QStringList { "SaveTextNote" }) << "the typed words are handed over";
    EXPECT_EQ(heard.posted.first().second.value("text").toString(), "late words");
    // n2 now stands at the index the comment was opened with. Storing by index instead of by note
    // would put the words here.
    EXPECT_EQ(tool()->getNoteFromId("n2")->notes(), QVariantList {}) << "not written into another note";
}
