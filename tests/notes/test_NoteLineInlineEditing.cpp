// Typing a comment into a card of the note line: the title or a comment item it becomes, the rich
// form of styled text, the empty-note check, Return, Done and Escape, the editor's geometry, the
// hashtag suggestions and the voice button.
#include "NoteLineFixture.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "notes/NoteEditView.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/InlineComment.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/Clock.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/rtf/RtfReader.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/ShotChecks.h"
#include "support/TestHome.h"
#include "support/Typing.h"

#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimeZone>

using vltest::NoteLineTest;
using vltest::PostRecorder;
using vltest::type;

namespace {

// Sets up a note line inside a host widget with a real editor, on clocks that move only when a
// test moves them. A test makes a note with stored(), opens its card with open() and then types,
// or sets the field's text and sends Return. Saving, the reopened field and the empty-note check
// are delayed, so a result must be read after the clock was advanced far enough. Notes belong to
// the topic T1, which SetUp creates and names to the host.
class InlineEditTest : public NoteLineTest
{
protected:
    void SetUp() override
    {
        // Both clocks are put under manual control before the base SetUp, so anything it schedules
        // already waits for the test.
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(0);
        NoteLineTest::SetUp();
        // Tests in this file change these two settings, so each test starts from their defaults.
        for (const QString &key : { NoteEditView::kFirstCommentNotAsTitleKey, NoteEditView::kHashtagsKey })
            defaults().removeObjectForKey(key);
        hostWidget.resize(1124, int(kHeight));
        hostWidget.window()->addSubview(tree);
        insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "title", "T1" } });
        host->topicId = QStringLiteral("T1");
    }
    void TearDown() override
    {
        fnd::Clock::advance(5000); // whatever is pending runs before the store goes
        NoteLineTest::TearDown();
        // The clocks are shared by the process and are handed back last, after the base class has
        // finished its own clean-up.
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
    }

    // Values in "more" are put in last and win over the defaults above them. The note lives in the
    // context until main()->save() is called; tests that look at the store file or at pending
    // changes must save it first.
    std::shared_ptr<CvBookNote> stored(
        const QString &id, const QString &title = {}, const QVariantMap &more = {})
    {
        QVariantMap values { { "noteid", id }, { "topicid", "T1" }, { "notetitle", title },
            { "highlight_date", QDateTime::fromSecsSinceEpoch(1'700'000'000) } };
        values.insert(more);
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
    }
    // Lists the note's card and opens the editor on it; the field takes the keys 0.4 s later.
    void open(const std::shared_ptr<CvBookNote> &n)
    {
        line->UpdateNoteline({ entry(n, 300) }, false);
        ASSERT_NE(card(n->noteid()), nullptr);
        line->setEditingFootNoteView(card(n->noteid())->sharedFromThis());
        // Exactly the 0.4 s after which the field takes keys; typing sooner would not reach the
        // editor.
        fnd::Clock::advance(400);
        ASSERT_NE(line->commentInputField(), nullptr);
        ASSERT_TRUE(line->commentInputField()->isEditing());
    }
    QWidget *editor() const { return line->commentInputField()->editorWidget(); }
    // Types the text and Return, then lets the delayed reset run and a reopened field take keys.
    void enter(const QString &text)
    {
        type(editor(), text);
        returnAndSettle();
    }
    // For tests that fill the field through setText or setAttributedText and need only the Return
    // that saves it.
    void returnAndSettle()
    {
        type(editor(), QStringLiteral("\n"));
        // Two steps, because the 0.4 s of the reopened field begin only once the delayed reset has
        // run.
        fnd::Clock::advance(200);
        fnd::Clock::advance(400);
    }
    // Gives the comments' text in their stored order, which lets a test compare a whole note with
    // one list. An item without text would show up as an empty string and not be skipped.
    static QStringList texts(const CvBookNote &n)
    {
        QStringList out;
        for (const QVariant &item : n.notes())
            out << item.toMap().value("text").toString();
        return out;
    }

    ui::HostWidget hostWidget;
};

// Three things must hold together for a phrase to become the title: the note has no title, it may
// be edited, and the setting does not forbid it. Even then a web address is kept as a comment,
// whatever its case. Each row breaks one of these conditions while the others hold.
TEST_F(InlineEditTest, TheFirstPhraseOfAnUntitledEditableNoteBecomesItsTitleUnlessTurnedOff)
{
    struct Case
    {
        const char *why;
        QString title;
        bool editable;
        bool firstNotTitle;
        QString typed;
        QString titleAfter;
        QStringList comments;
    };
    const Case cases[] = {
        { "untitled, editable, switch on: the phrase is the title", {}, true, false, "Key idea", "Key idea",
            {} },
        { "switch off: a comment", {}, true, true, "Key idea", {}, { "Key idea" } },
        { "a titled note gets a comment", "Old", true, false, "Key idea", "Old", { "Key idea" } },
        { "a note the reader may not edit gets a comment", {}, false, false, "Key idea", {}, { "Key idea" } },
        { "a web address in capitals never becomes a title", {}, true, false, "HTTP://EXAMPLE.ORG", {},
            { "HTTP://EXAMPLE.ORG" } },
        { "nor one over https", {}, true, false, "https://example.org", {}, { "https://example.org" } },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        defaults().setBool(c.firstNotTitle, NoteEditView::kFirstCommentNotAsTitleKey);
        editability.editable = c.editable;
        // Cleared per case, so the sum below counts the one save of this round.
        coaching.counts.clear();
        // A new note for each row, N1 to N6, as a title or comment from an earlier row would
        // change where the next phrase goes.
        const auto note = stored(QStringLiteral("N%1").arg(++n), c.title);
        open(note);
        // The setting is worded as a negative, so the switch shows its opposite: on means the
        // first phrase becomes the title.
        EXPECT_EQ(line->titleSwitch()->isOn(), !c.firstNotTitle);
        enter(c.typed);
        EXPECT_EQ(note->notetitle(), c.titleAfter);
        EXPECT_EQ(texts(*note), c.comments);
        for (const QVariant &item : note->notes())
            EXPECT_EQ(item.toMap().value("type"), QStringLiteral("TextNote")) << "typed text is plain";
        // The count may fall under title or comment depending on the row, so the two are added: a
        // save counted under both would give 2.
        EXPECT_EQ(coaching.count(CoachingTask::NoteTitle) + coaching.count(CoachingTask::NoteComment), 1)
            << "one coaching count per save";
        ASSERT_NE(line->commentInputField(), nullptr) << "the field reopens on the same card";
        EXPECT_TRUE(line->commentInputField()->text().isEmpty());
        EXPECT_EQ(line->editingFootNoteView(), card(note->noteid()));
        line->setEditingFootNoteView(nullptr);
        // Lets the delayed work of the closed editor, such as the empty-note check after 0.2 s,
        // finish before the next row changes the settings.
        fnd::Clock::advance(1000);
    }
}

// The same field gives a title first and a comment second, because after the first Return the note
// is no longer untitled. Both saves post their own change, and undo takes back the later one
// alone.
TEST_F(InlineEditTest, CommentsFollowOneAnotherAndEachIsOneUndoStep)
{
    const auto note = stored(QStringLiteral("N1"));
    open(note);
    QList<QVariantMap> undone;
    // Only the address of this variable matters: it identifies the observer when it is added and
    // when it is removed.
    int token = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(&token, notif::kRefreshAfterUndoRedo, nullptr,
        [&](const fnd::Notification &n) { undone << n.userInfo(); });
    PostRecorder posts({ "RefreshAfterDBChange" });
    enter(QStringLiteral("Title first"));
    enter(QStringLiteral("then a comment"));
    EXPECT_EQ(note->notetitle(), QStringLiteral("Title first"));
    EXPECT_EQ(texts(*note), QStringList { "then a comment" });
    EXPECT_EQ(posts.take(),
        QStringList(
            { "RefreshAfterDBChange changed=1 topicid=T1", "RefreshAfterDBChange changed=1 topicid=T1" }));

    // One undo for two entries: the comment is the latest step, so the title set before it must
    // survive.
    CvUndoManager::sharedInstance()->undo();
    ASSERT_EQ(undone.size(), 1);
    EXPECT_EQ(undone.first().value("action"), QStringLiteral("addNoteComment"));
    EXPECT_EQ(undone.first().value("noteid"), QStringLiteral("N1"));
    EXPECT_EQ(undone.first().value("topicid"), QStringLiteral("T1"));
    EXPECT_TRUE(note->notes().isEmpty()) << "the comment went in one step";
    EXPECT_EQ(note->notetitle(), QStringLiteral("Title first")) << "the title was its own step";
    // The handler writes to the local list, so it must be gone before the list is.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(&token));
}

// A title loses what a comment may keep. The text has 305 characters; without its hash it has 304
// and is then cut to 250, "tag " and 246 letters. Cutting first and dropping the hash afterwards
// would leave 249, so the order of the two steps shows in the result.
TEST_F(InlineEditTest, ATitleIsCutTo250WithoutHashesAndLineBreaksWhileACommentKeepsThem)
{
    const QString longText = QStringLiteral("#tag ") + QString(300, QLatin1Char('a'));
    struct Case
    {
        const char *why;
        QString typed;
        QString title;
    };
    const Case cases[] = {
        { "past 250: cut, its hash gone", longText,
            (QStringLiteral("tag ") + QString(300, QLatin1Char('a'))).left(250) },
        { "a line separator is no line break in a title", QStringLiteral("one") + QChar(0x2028) + "two",
            QStringLiteral("onetwo") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The title is made from the stored form, in the same two steps: the separator U+2028
        // first becomes a line break, and the title then drops it, giving "onetwo".
        EXPECT_EQ(InlineComment::titleFrom(InlineComment::storedText(c.typed)), c.title);
    }

    const auto note = stored(QStringLiteral("N1"), QStringLiteral("Titled"));
    open(note);
    // Set directly because it holds a line separator; the Return that follows saves the text and
    // adds no line to it.
    line->commentInputField()->setText(QStringLiteral("#tag one") + QChar(0x2028) + "two");
    returnAndSettle();
    EXPECT_EQ(texts(*note), QStringList { "#tag one\ntwo" }) << "a comment keeps hash and line break";
}

// Style decides the kind of comment: a bold word makes it rich, but bold that covers nothing
// except hashtags does not. A rich comment holds its text three times, plain, as RTF and as HTML,
// and the test reads back each form.
TEST_F(InlineEditTest, BoldTextMakesAnHtmlCommentWhoseRtfAndHtmlReadBack)
{
    const auto note = stored(QStringLiteral("N1"), QStringLiteral("Titled"));
    open(note);
    // Starts from the field's own font, so that weight is the one thing setting the bold range
    // apart from the rest.
    QFont bold = line->commentInputField()->font();
    bold.setBold(true);
    struct Case
    {
        const char *why;
        QString text;
        int boldFrom, boldLength;
        QString type;
    };
    const Case cases[] = {
        { "a bold word makes a rich comment", "plain strong", 6, 6, "HtmlNote" },
        { "bold hashtags alone stay plain", "#one #two", 0, 9, "TextNote" },
        { "an unstyled comment is plain", "just text", 0, 0, "TextNote" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ui::AttributedString text(c.text);
        ui::TextAttributes strong;
        strong.font = bold;
        // A length of 0 marks the row without styling. In the first row, 6 characters from
        // position 6 cover "strong"; in the second, 9 from 0 cover the whole text.
        if (c.boldLength)
            text.addAttributes(strong, c.boldFrom, c.boldLength);
        // Looked up in every round, as each Return closes the field and opens it again.
        ASSERT_NE(line->commentInputField(), nullptr);
        line->commentInputField()->setAttributedText(text);
        returnAndSettle();
        // All rows write to the same titled note, so the comment just saved is the last one.
        const QVariantMap item = note->notes().last().toMap();
        EXPECT_EQ(item.value("type"), c.type);
        EXPECT_EQ(item.value("text"), c.text);
        EXPECT_EQ(item.contains("html"), c.type == "HtmlNote");
        if (c.type != "HtmlNote")
            continue;
        EXPECT_EQ(item.value("htmlSize").toSizeF(), QSizeF(0, 0));
        QTextDocument read;
        ASSERT_TRUE(rtf::RtfReader::read(item.value("rtf").toByteArray(), &read));
        EXPECT_EQ(read.toPlainText(), c.text);
        // The text is a single line, so the first block holds all of it.
        const QTextBlock block = read.begin();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Checked in both directions: "strong" has to be bold, and no other fragment may be.
            EXPECT_EQ(f.charFormat().font().bold(), f.text() == "strong") << qPrintable(f.text());
        }
        // The HTML check needs a tool that may not be installed; without it only this last part is
        // passed over.
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (xmllint.isEmpty())
            continue;
        QTemporaryFile html;
        ASSERT_TRUE(html.open());
        html.write(item.value("html").toString().toUtf8());
        // Closing writes out what is buffered before another process opens the file by name. The
        // file itself stays until the object is destroyed.
        html.close();
        QProcess lint;
        lint.start(xmllint, { "--html", "--noout", html.fileName() });
        ASSERT_TRUE(lint.waitForFinished());
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
        // An exit code of 0 does not rule out printed complaints, so the error output must be
        // empty too.
        EXPECT_TRUE(lint.readAllStandardError().isEmpty());
    }
}

// Half of a surrogate pair has no valid UTF-8 form, so each lone half becomes one U+FFFD when the
// text is stored. The emoji is also two code units in UTF-16, but they belong together and must
// come through untouched.
TEST_F(InlineEditTest, UnpairedSurrogatesAreStoredAsValidUtf8)
{
    const auto note = stored(QStringLiteral("N1"), QStringLiteral("Titled"));
    open(note);
    const QString lone
        = QStringLiteral("a") + QChar(0xD800) + "b" + QChar(0xDC00) + QString::fromUcs4(U"\U0001F600");
    line->commentInputField()->setText(lone);
    returnAndSettle();
    ASSERT_EQ(note->notes().size(), 1);
    // This name hides the fixture's stored() for the rest of the test.
    const QString stored = note->notes().first().toMap().value("text").toString();
    EXPECT_EQ(
        stored, QStringLiteral("a") + QChar(0xFFFD) + "b" + QChar(0xFFFD) + QString::fromUcs4(U"\U0001F600"))
        << "a whole pair stays";
    const QByteArray utf8 = stored.toUtf8();
    EXPECT_EQ(QString::fromUtf8(utf8).toUtf8(), utf8) << "the bytes read back as they are";
    ASSERT_TRUE(main()->save());
    EXPECT_EQ(tool()->getNoteFromId("N1")->notes().first().toMap().value("text").toString(), stored);
}

// An empty note can be dropped in three situations: editing moves to another card, Return is
// pressed on the empty field, or Done ends the editing. The check always comes 0.2 s later, so the
// note still exists at 199 ms and is gone at 200.
TEST_F(InlineEditTest, ANoteLeftEmptyIsDeletedWhenEditingMovesOnAndReturnOnEmptyCloses)
{
    const auto empty = stored(QStringLiteral("E1"));
    const auto otherNote = stored(QStringLiteral("N2"), QStringLiteral("Other"));
    // Saved first, so that the deletion concerns a note already in the store and not just a
    // pending insert.
    ASSERT_TRUE(main()->save());
    open(empty);

    // Editing moves to another card: the empty note goes 0.2 s later.
    auto other = std::make_shared<FootNoteView>(otherNote, QRectF(0, 500, 300, 1));
    // The column lists the card of the edited note only, so a card for the second note is made by
    // hand and added to the view.
    line->notelineView()->addSubview(other);
    line->setEditingFootNoteView(other);
    fnd::Clock::advance(199);
    EXPECT_TRUE(tool()->getNoteFromId("E1"));
    // Begins to listen one millisecond before the check is due, which leaves out any post made
    // earlier.
    PostRecorder posts({ "RefreshAfterDBChange" });
    fnd::Clock::advance(1);
    EXPECT_FALSE(tool()->getNoteFromId("E1"));
    // The deletion is announced with changed=2, whereas a saved title or comment is announced with
    // changed=1.
    EXPECT_EQ(posts.take(), QStringList { "RefreshAfterDBChange changed=2 topicid=T1" });

    // Return on the empty field closes the editor and drops an empty focus note.
    fnd::Clock::advance(400);
    ASSERT_TRUE(line->commentInputField()->isEditing());
    // The field is empty here, so this Return saves nothing and closes the editor instead of
    // reopening it.
    type(editor(), QStringLiteral("\n"));
    fnd::Clock::advance(200);
    EXPECT_EQ(line->editingFootNoteView(), nullptr);
    EXPECT_EQ(line->commentInputField(), nullptr);
    EXPECT_EQ(host->focusDrops, 1);
    EXPECT_TRUE(host->asyncRefreshes.contains(0.05)) << "the cards come back with the reader's refresh";
    // Well past the 0.2 s check, which by now has looked at N2 and kept it for its title.
    fnd::Clock::advance(1000);
    EXPECT_TRUE(tool()->getNoteFromId("N2")) << "a titled note is never dropped";

    // Editing that ends leaves nothing of an empty note either.
    const auto second = stored(QStringLiteral("E2"));
    ASSERT_TRUE(main()->save());
    open(second);
    line->doneButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    fnd::Clock::advance(200);
    EXPECT_FALSE(tool()->getNoteFromId("E2"));
}

// Both ways of closing act at once, without the clock being advanced. Escape throws away the typed
// text and leaves no pending change; Done has written it to the store file by the time the action
// returns.
TEST_F(InlineEditTest, EscapeSavesNothingAndDoneSavesAndCloses)
{
    const auto note = stored(QStringLiteral("N1"), QStringLiteral("Titled"));
    // Without this save the new note itself would count as a change, and the check after Escape
    // would say nothing about the typed text.
    ASSERT_TRUE(main()->save());
    open(note);
    type(editor(), QStringLiteral("never kept"));
    fnd::NotificationCenter::defaultCenter().post(notif::kEscapeCommand);
    EXPECT_EQ(line->editingFootNoteView(), nullptr);
    EXPECT_TRUE(note->notes().isEmpty());
    EXPECT_FALSE(main()->hasChanges()) << "nothing waits to be saved either";

    open(note);
    type(editor(), QStringLiteral("kept"));
    line->doneButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(line->editingFootNoteView(), nullptr);
    // Read from disk and not from the note in memory, which would show the comment even if nothing
    // had been written.
    const auto onFile = store::recordCast<CvBookNote>(noteOnDisk(QStringLiteral("N1")));
    ASSERT_TRUE(onFile);
    EXPECT_EQ(texts(*onFile), QStringList { "kept" }) << "on disk when Done returns";
    EXPECT_TRUE(topicOnDisk(QStringLiteral("T1"))->boolValue("syncdirty")) << "the notebook waits for sync";
    EXPECT_EQ(host->focusDrops, 1);
    // Looks at the table column itself, so the comment's text must also have reached notes_text
    // and not just the note's own list.
    EXPECT_EQ(vltest::sqliteRows(m_folder, "select notes_text from e_BookNote where noteid = 'N1'"),
        QStringList { "kept" })
        << "in the store file when Done returns";
}

// A menu left open would take the next click for itself, so opening the editor on a new note has
// to close it.
TEST_F(InlineEditTest, ANewNotesEditorClosesTheNotesMenuSoTheNextClickReachesTheEditor)
{
    const auto note = stored(QStringLiteral("M1"), QStringLiteral("Titled"));
    // The note's card must be listed first, since the editor opens on a card and not on a bare
    // note.
    line->UpdateNoteline({ entry(note, 300) }, false);
    auto menu = std::make_shared<ui::PopupMenu>(
        QList<ui::PopupMenu::Item> { { QStringLiteral("Comment"), [] {} } });
    ASSERT_TRUE(menu->showAtPoint({ 100, 100 }, hostWidget.window()));
    line->checkNewNoteEditing(note);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr);
    EXPECT_NE(line->editingFootNoteView(), nullptr) << "the editor is open on the note's card";
}

// What a drop does depends on what it brings: text goes into the field in place of what was typed,
// a picture is passed on by a DragToNote post, and an empty drop is refused. In no case is the
// note saved or the editing ended.
TEST_F(InlineEditTest, TextDroppedWhileEditingReplacesTheTypedTextAndAPictureGoesToTheNote)
{
    const auto note = stored(QStringLiteral("D1"), QStringLiteral("Titled"));
    open(note);
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    struct Case
    {
        const char *why;
        QString text;
        QStringList itemStrings; // the drop's own strings, when it brings items
        bool withPicture;
        bool taken;
        QString field;
        bool posted; // DragToNote for the edited note
    };
    const Case cases[] = {
        { "a dropped text replaces what was typed", "dropped words", {}, false, true, "dropped words",
            false },
        { "the first of the drop's own strings before the pasteboard's", "pasteboard", { "first", "second" },
            false, true, "first", false },
        { "a picture goes to the edited note", {}, {}, true, true, "typed", true },
        { "an empty drop finds no page note and posts nothing", {}, {}, false, false, "typed", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Put back for each row, so "typed" in the expected field means that the drop left it
        // alone.
        line->commentInputField()->setText(QStringLiteral("typed"));
        QMimeData data;
        if (!c.text.isEmpty())
            data.setText(c.text);
        if (c.withPicture)
            data.setImageData(picture);
        QVariantMap info = ui::DragInfo::make(&data, { 1000, 700 }, Qt::CopyAction, false);
        // Strings that come with the dragged items are preferred to the pasteboard's text, and of
        // several the first is used: "first" wins over both "second" and "pasteboard".
        if (!c.itemStrings.isEmpty())
            info.insert(QStringLiteral("draggingItems"),
                QVariantMap { { QStringLiteral("strings"), QVariant(c.itemStrings) } });
        std::shared_ptr<CvBookNote> dropTarget;
        const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kDragToNote, nullptr, [&](const fnd::Notification &n) {
                dropTarget = n.value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>();
            });
        // The note line names itself as the receiver before the drop is carried out.
        ASSERT_EQ(line->checkDragging(info), line.get());
        EXPECT_EQ(line->performDragOperation(info), c.taken);
        // Removed before the checks because the handler refers to a variable of this round.
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        EXPECT_EQ(line->commentInputField()->text(), c.field);
        // The target stays null both when nothing was posted and when a post carried no note.
        EXPECT_EQ(dropTarget, c.posted ? note : nullptr);
        EXPECT_TRUE(line->commentInputField()->isEditing()) << "typing goes on";
        EXPECT_TRUE(note->notes().isEmpty()) << "nothing saved yet";
    }
}

// A note is scheduled for review only if it has at least two parts, such as a question and an
// answer. Q1 has a title and a highlighted text before the hint is added; P1 ends with a single
// comment and gets no due date.
TEST_F(InlineEditTest, AFlashcardThatGetsACommentIsScheduledWhenItsNotebookReviewsAutomatically)
{
    // The setting belongs to the notebook and sits as JSON inside one of its string fields.
    tool()->getTopicFromId("T1")->setString("forumowner", "{\"AutoRepetition\":true}");
    // Hides the fixture's card() lookup in this test; open() still uses the lookup.
    const auto card
        = stored(QStringLiteral("Q1"), QStringLiteral("Question"), { { "highlight_text", "Answer" } });
    const auto plain = stored(QStringLiteral("P1"));
    open(card);
    enter(QStringLiteral("a hint"));
    EXPECT_TRUE(tool()->getDueDateOfNote("Q1").isValid());
    line->setEditingFootNoteView(nullptr);
    // With the setting off, "x" would become the title of the untitled note and the case of a lone
    // comment would not arise.
    defaults().setBool(true, NoteEditView::kFirstCommentNotAsTitleKey);
    open(plain);
    enter(QStringLiteral("x"));
    EXPECT_FALSE(tool()->getDueDateOfNote("P1").isValid()) << "a lone comment is one part, no flashcard";
}

// All positions follow from two lines: the bottom of the card, which starts at 50, and the top of
// the button band, 94 above the lower edge. The field fills the space between them with 5 free on
// each side and gives up another 44 when the title switch is shown.
TEST_F(InlineEditTest, TheEditorShowsOnlyItsCardAtTheTopWithTheControlsUnderIt)
{
    const auto untitled = stored(QStringLiteral("N1"));
    const auto titled = stored(QStringLiteral("N2"), QStringLiteral("Title"));
    line->UpdateNoteline({ entry(untitled, 300), entry(titled, 600) }, false);
    line->setEditingFootNoteView(card("N1")->sharedFromThis());
    ASSERT_EQ(line->footnoteViewLst().size(), 1) << "the other cards leave";
    FootNoteView *edited = card("N1");
    EXPECT_EQ(edited->frame().y(), 50);
    const qreal W = 300, H = kHeight, bandTop = H - 94;
    const qreal noteBottom = 50 + edited->noteFrameView()->frame().height();
    EXPECT_EQ(line->voiceCommentButton()->frame(), QRectF(0, bandTop, 50, 50));
    // The 50 wide voice button and a gap of 5 come first, which leaves 245 of the 300 for Done.
    EXPECT_EQ(line->doneButton()->frame(), QRectF(55, bandTop, W - 55, 50));
    EXPECT_EQ(line->commentInputField()->frame(),
        QRectF(5, noteBottom + 5, W - 10, bandTop - noteBottom - 10 - 44));
    // The background reaches from the card down to the lower edge of the buttons, which are 50
    // high, so it lies behind the field and the switch row as well.
    EXPECT_EQ(line->commentBack()->frame(), QRectF(0, noteBottom, W, bandTop + 50 - noteBottom));
    EXPECT_EQ(line->titleSwitch()->frame(), QRectF(W - 60, bandTop - 34, 60, 25));
    EXPECT_EQ(line->titleSwitchLabel()->frame(), QRectF(10, bandTop - 34, W - 70, 25));
    ASSERT_NE(line->titleSwitch()->superview(), nullptr);

    // A refresh while editing lays the switch row again with other measures: 30 high and 37 above
    // the band, not 25 and 34.
    line->UpdateNoteline({ entry(untitled, 300) }, false);
    EXPECT_EQ(line->titleSwitch()->frame(), QRectF(W - 60, bandTop - 37, 60, 30)) << "re-laid row";

    // Editing has to end first, because while it lasts the column shows the edited card alone.
    line->setEditingFootNoteView(nullptr);
    line->UpdateNoteline({ entry(titled, 600) }, false);
    line->setEditingFootNoteView(card("N2")->sharedFromThis());
    EXPECT_EQ(line->titleSwitch()->superview(), nullptr) << "a titled note has no switch row";
    const qreal titledBottom = 50 + card("N2")->noteFrameView()->frame().height();
    // The same height as before without the 44 of the switch row, as this note has no such row.
    EXPECT_EQ(line->commentInputField()->frame().height(), bandTop - titledBottom - 10);
}

// A touch sent through the window, unlike a directly sent action, also proves that the button can
// be hit where it is drawn. The recorder must then point at it, belong to the edited note and
// report back to the note line.
TEST_F(InlineEditTest, TheVoiceButtonOpensTheRecorderForANewRecording)
{
    const auto note = stored(QStringLiteral("N1"), QStringLiteral("Titled"));
    open(note);
    ui::Button *button = line->voiceCommentButton();
    // A click on the button in the band, as the user gives it (the window as large as the tree).
    ui::Window *w = hostWidget.window();
    // Touches are found by position, so the window must have its size and its layout before the
    // button's place is worked out.
    w->setFrame(QRectF(0, 0, 1124, kHeight));
    w->layoutTree();
    const QRectF at = button->convertRectTo(button->bounds(), nullptr);
    // The touch is given a time later than the clock's present one, and it ends 0.05 s after it
    // began, as a short tap does.
    const double t = ui::AnimationClock::shared().now() + 1;
    ui::AnimationClock::shared().advanceTo(t);
    const int id = w->beginTouch(at.center(), t);
    w->endTouch(id, at.center(), t + 0.05);
    // Gives the popover a second of animation time to appear before it is examined.
    ui::AnimationClock::shared().advanceTo(t + 1);
    NotePopoverEditor &editor = NotePopoverEditor::shared();
    EXPECT_TRUE(line->commentInputField()) << "the band stays";
    ASSERT_TRUE(editor.popover() && editor.popover()->isPopoverVisible()) << "the recorder shows";
    const QPointF tip = editor.popover()->popover()->placement().arrowTip;
    EXPECT_GE(tip.x(), at.left()) << "the recorder points at the button";
    EXPECT_LE(tip.x(), at.right());
    EXPECT_EQ(NotePopoverEditor::shared().target().get(), static_cast<NoteEditTarget *>(line.get()))
        << "the note line hears the edit";
    ASSERT_TRUE(editor.note());
    EXPECT_EQ(editor.note()->noteid(), QStringLiteral("N1"));
    // An index equal to the number of comments points one past the last, so no existing comment is
    // meant. N1 has none, which makes it 0.
    EXPECT_EQ(editor.currentNoteLinkIndex(), int(editor.note()->notes().size())) << "a new recording";
    // The editor is a shared object and would otherwise stay open into the next test.
    NotePopoverEditor::dismiss();
}

// Checks in a rendered picture what frames cannot show: that the field, the band and the card are
// really painted, in their own colours and without covering one another.
TEST_F(InlineEditTest, ThePaintedEditorShowsTheCardAboveTheFieldAndTheButtonBand)
{
    host->sync = true;
    // The white ground makes an unpainted spot stand out from the theme colours tested below.
    tree->setBackgroundColor(Qt::white);
    readerView->setBackgroundColor(Qt::white);
    const auto untitled = stored(QStringLiteral("N1"), {}, { { "highlight_text", "Light becomes sugar" } });
    host->focusId = QStringLiteral("N1"); // a new note is the reader's focus note: its card shows
    open(untitled);
    type(editor(), QStringLiteral("A first thought"));
    ui::AnimationClock::shared().advanceTo(1); // the card's move to the top is over

    ui::ViewRenderer renderer;
    // A format without alpha, so that the pixels can be compared directly with the theme's
    // colours.
    const QImage shot = renderer.renderToImage(*tree).convertToFormat(QImage::Format_RGB32);
    const QString dir = QString::fromStdString(vltest::makeTempDir("inline"));
    EXPECT_TRUE(shot.save(dir + "/inline-editor.png"));

    // The picture is drawn from the tree, so a view's rectangle in the tree's coordinates is also
    // its place in the picture.
    auto inTree = [&](ui::View *v) { return v->convertRectTo(v->bounds(), tree.get()); };
    auto at = [&](const QPointF &p) { return shot.pixelColor(p.toPoint()).rgb(); };
    const QRectF field = inTree(line->commentInputField());
    const QRectF back = inTree(line->commentBack());
    // Sampled 4 points inside the lower right corner, away from the typed words at the start of
    // the field.
    EXPECT_EQ(at(field.bottomRight() - QPointF(4, 4)), toQColor(InterfaceTheme::defaultNotebookColor()).rgb())
        << "the field shows the notebook colour";
    EXPECT_EQ(at(QPointF(back.left() + 2, back.top() + 2)),
        toQColor(InterfaceTheme::defaultBackgroundColor()).rgb())
        << "the band behind the controls";
    const QRectF cardFrame = inTree(card("N1")->noteFrameView());
    EXPECT_LE(cardFrame.bottom(), field.top()) << "the card stands above the field";
    EXPECT_EQ(at(QPointF(cardFrame.left() + 4, cardFrame.bottom() - 4)),
        toQColor(InterfaceTheme::defaultBackgroundColor()).rgb())
        << "the card's body";
}

// Adds stored hashtags and an open editor on a titled note. The tags differ in case, and two of
// them begin with the same letters, so matching and sorting can both be seen.
class HashtagOffers : public InlineEditTest
{
protected:
    void SetUp() override
    {
        InlineEditTest::SetUp();
        host->suggestions = std::make_shared<CvInputSuggestionController>();
        // In place before the editor opens; the list is kept in its archived form, not as plain
        // strings.
        defaults().setObject(fnd::ArchiveCodec::encode(QVariantList { "#Physics", "#philosophy", "#math" }),
            NoteEditView::kHashtagsKey);
        note = stored(QStringLiteral("N1"), QStringLiteral("Titled"));
        open(note);
    }
    std::shared_ptr<CvBookNote> note;
};

// The recorded position is that of the hash being completed: 4 in "see #PH", 1 in "x#ma". It goes
// back to -1 when a space ends the tag, but stays at 0 for "#zz", where the hash is still open and
// merely nothing matches. Ignoring case puts "#philosophy" before "#Physics"; a plain comparison
// of characters would turn them round.
TEST_F(HashtagOffers, TypingAHashOffersTheStoredTagsThatContainIt)
{
    struct Case
    {
        const char *why;
        QString typed;
        QStringList offered;
        int flag;
    };
    const Case cases[] = {
        { "a hash and the first letters, any case, sorted for the locale", "see #PH",
            { "#philosophy", "#Physics" }, 4 },
        { "a hash right after a letter still offers", "x#ma", { "#math" }, 1 },
        { "a space after the tag closes the list", "#math ", {}, -1 },
        { "no stored tag holds it", "#zz", {}, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        line->commentInputField()->setText(QString());
        type(editor(), c.typed);
        EXPECT_EQ(line->lastHashFlagPosition(), c.flag);
        EXPECT_EQ(line->popoverSuggestion() != nullptr, !c.offered.isEmpty());
        if (c.offered.isEmpty())
            continue;
        EXPECT_EQ(host->suggestions->suggestionList(), c.offered);
        // The list is 44 high per tag, so two offers make it 88.
        EXPECT_EQ(line->popoverSuggestion()->popoverContentSize(), QSizeF(200, 44 * c.offered.size()));
    }
}

// The pick replaces everything from the hash on, so "#phy" makes way for "#Physics" and a space,
// while "read " before it stays. The trailing space ends the tag and lets typing go on.
TEST_F(HashtagOffers, APickReplacesTheTypedPartWithTheTagAndOneSpace)
{
    type(editor(), QStringLiteral("read #phy"));
    ASSERT_NE(line->popoverSuggestion(), nullptr);
    // The post hands back the user info the editor gave to the suggestions; this is how the editor
    // knows that the pick is its own.
    fnd::NotificationCenter::defaultCenter().post(notif::kInputSuggestion, host->suggestions.get(),
        { { "text", "#Physics" }, { "userInfo", host->suggestions->userInfo() } });
    EXPECT_EQ(line->commentInputField()->text(), QStringLiteral("read #Physics "));
    EXPECT_EQ(line->popoverSuggestion(), nullptr);
    // Cleared after the pick, so the same list cannot be taken for this editor's a second time.
    EXPECT_FALSE(host->suggestions->userInfo().isValid());

    // A pick meant for another editor changes nothing here.
    type(editor(), QStringLiteral("#ma"));
    // Posted by the same sender but without user info, so the open "#ma" is not completed.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kInputSuggestion, host->suggestions.get(), { { "text", "#math" } });
    EXPECT_EQ(line->commentInputField()->text(), QStringLiteral("read #Physics #ma"));
}

} // namespace
