// Text typed in place into a note (title, excerpt, one comment), one rule for every pane: what is
// stored, that the note is dated exactly when it changed, and that a change is one undo step on
// disk with its notebook marked for sync.
#include "ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "model/CvUndoManager.h"
#include "model/NoteTextEdit.h"
#include "platform/foundation/Clock.h"

#include <QTimeZone>

namespace {

// A fixed moment lets the tests compare dates for equality. It is passed to each note as its
// note_date, so it still holds for later cases, when the clock has moved on several times.
const QDateTime kWritten(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc());

QVariantMap text(const QString &t)
{
    return { { "type", CvBookNote::kTextNote }, { "text", t } };
}

// The html is built from the text, so two items made with equal arguments compare equal as whole
// maps.
QVariantMap rich(const QString &t, const QByteArray &rtf)
{
    return { { "type", CvBookNote::kHtmlNote }, { "text", t }, { "html", "<p>" + t + "</p>" },
        { "rtf", rtf } };
}

// The linked id is fixed, so an expected link("") differs from link("quoted") in its quoted text
// alone.
QVariantMap link(const QString &quoted)
{
    return { { "type", CvBookNote::kLinkNote }, { "noteid", "N9" }, { "q_htext", quoted } };
}

class NoteTextEditTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        // The clock is set before the store is opened, so that whatever is dated through it during
        // setup does not get the real time.
        fnd::Clock::setManual(kWritten);
        StoreTest::SetUp();
        ASSERT_TRUE(main());
    }
    void TearDown() override
    {
        // The note is let go before the store closes, so this fixture does not hold a record past
        // its store. The clock is shared by the whole process and goes back to system time last.
        note.reset();
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }
    // A stored note with these fields, written at kWritten and its notebook clean; the clock then
    // moves on, so a new date shows.
    // Each case has a note and notebook of its own.
    void make(const QVariantMap &fields)
    {
        // Counting up first gives N1 and T1 to the first case. From here on noteId() and topicId()
        // name the records of the case being made.
        ++m_case;
        insert("Topic", { { "topicid", topicId() }, { "syncdirty", false } });
        QVariantMap values { { "noteid", noteId() }, { "topicid", topicId() }, { "note_date", kWritten } };
        // Fields given by the caller replace the defaults above where the keys are the same.
        values.insert(fields);
        insert("BookNote", values);
        // The clean state has to be on disk before the edit, because expectStored() reads the date
        // and the sync mark back from there.
        ASSERT_TRUE(tool()->savedb());
        note = tool()->getNoteFromId(noteId());
        ASSERT_TRUE(note);
        fnd::Clock::advance(60 * 1000);
    }
    QString noteId() const { return QStringLiteral("N%1").arg(m_case); }
    QString topicId() const { return QStringLiteral("T%1").arg(m_case); }
    // The undo stack emptied for the next case.
    static void undoAll()
    {
        // Besides taking back the last edit, this leaves canUndo() false. expectStored() reads
        // that flag as "this edit changed something", so a leftover step would make the next
        // unchanged case fail.
        while (CvUndoManager::sharedInstance()->canUndo())
            CvUndoManager::sharedInstance()->undo();
    }
    // What every edit owes, changed or not: the date, the undo step and the sync mark follow
    // the change, and the disk holds what the note holds.
    void expectStored(const NoteTextEdit::Result &result, bool changed)
    {
        EXPECT_EQ(result.changed, changed);
        // An edit that changes nothing also has to report a stored commit, so callers need not
        // treat it as a failure.
        EXPECT_TRUE(result.commit.isStored());
        const auto disk = noteOnDisk(noteId());
        ASSERT_TRUE(disk);
        EXPECT_EQ(disk->dateValue("note_date"), changed ? fnd::Clock::now() : kWritten)
            << "dated exactly when the note changed";
        EXPECT_EQ(CvUndoManager::sharedInstance()->canUndo(), changed) << "one undo step per change";
        const auto topic = topicOnDisk(topicId());
        ASSERT_TRUE(topic);
        EXPECT_EQ(topic->boolValue("syncdirty"), changed) << "the notebook is synced only for a change";
        // All three text fields are compared, whichever was edited, so a change that reached the
        // object but not the disk shows up here.
        EXPECT_EQ(disk->stringValue("notetitle"), note->notetitle());
        EXPECT_EQ(disk->stringValue("highlight_text"), note->highlight_text());
        EXPECT_EQ(disk->listValue("notes"), note->notes());
    }

    std::shared_ptr<CvBookNote> note;
    // GoogleTest builds a new fixture for each test, so the numbering restarts with every test and
    // grows just within its loop.
    int m_case = 0;
};

} // namespace

TEST_F(NoteTextEditTest, ATitleIsStoredCleanedAndCutAndDatesTheNoteOnlyWhenItChanges)
{
    // One character of four UTF-8 bytes, which QString holds as two units (a surrogate pair).
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case
    {
        const char *why;
        QString old;
        QString typed;
        QString stored;
        bool changed;
    };
    // Line breaks are removed without a space in their place, so "two\nlines" becomes "twolines".
    // In the cut case with the emoji, 249 letters plus its two units make 251. A cut at 250 would
    // keep half of the pair, so the whole character goes and 249 units remain.
    const Case kCases[] = {
        { "the same title is no change", "Same", "Same", "Same", false },
        { "equal once cleaned is no change", "Same", "  Same\r\n", "Same", false },
        { "empty over empty is no change", "", "", "", false },
        { "line breaks go, the ends are trimmed", "Old", " two\nlines\r\n ", "twolines", true },
        { "cut to 250 units", "Old", QString(300, 't'), QString(250, 't'), true },
        { "a character is never halved at the cut", "Old", QString(249, 'a') + emoji + "tail",
            QString(249, 'a'), true },
        { "an empty text clears the title", "Old", "", "", true },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        make({ { "notetitle", c.old } });
        expectStored(NoteTextEdit::setTitle(*note, c.typed), c.changed);
        EXPECT_EQ(note->notetitle(), c.stored);
        if (c.changed) {
            // Runs after expectStored(), which needs the step still on the stack. The same note
            // object must show the old title again.
            CvUndoManager::sharedInstance()->undo();
            EXPECT_EQ(note->notetitle(), c.old) << "one step takes it back";
            EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
        }
        undoAll();
    }
}

TEST_F(NoteTextEditTest, AnExcerptIsNeverEmptiedByTyping)
{
    struct Case
    {
        const char *why;
        QString typed;
        QString stored;
        bool changed;
    };
    // Unlike a title, which an empty text clears, an excerpt treats empty typing as no edit: no
    // new date, no undo step and no sync mark.
    const Case kCases[] = {
        { "an empty text keeps the excerpt and the date", "", "kept words", false },
        { "the same text is no change", "kept words", "kept words", false },
        { "a new text replaces it", "new words", "new words", true },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        make({ { "highlight_text", "kept words" } });
        expectStored(NoteTextEdit::setExcerpt(*note, c.typed), c.changed);
        EXPECT_EQ(note->highlight_text(), c.stored);
        undoAll();
    }
}

TEST_F(NoteTextEditTest, ACommentIsAppendedReplacedOrRemovedAndASlotPastTheEndStoresNothing)
{
    // Three items fill the indexes 0 to 2, so 3 is the append slot and 5 lies beyond it.
    const QVariantList before { text("plain"), link("quoted"), rich("styled", "{\\rtf1 styled}") };
    struct Case
    {
        const char *why;
        int index;
        QVariantMap item;
        QString author;
        QVariantList stored;
        bool changed;
    };
    // The author is written into the appended item itself, so the expected item carries it as one
    // more key.
    QVariantMap authored = text("new");
    authored.insert("author", "user-7");
    // Form counts as well as text: "plain" typed over "plain" is no change, but the same word with
    // rtf replaces the item. Emptying a plain comment removes it and the later items move up by
    // one. Emptying a link keeps the item with its noteid and clears just q_htext.
    const Case kCases[] = {
        { "a new comment is appended with its author", 3, text("new"), "user-7",
            { before[0], before[1], before[2], authored }, true },
        { "an empty new comment adds nothing", 3, text(""), "user-7", before, false },
        { "a slot past the append slot stores nothing", 5, text("stray"), "", before, false },
        { "a retyped comment replaces the item", 0, text("plain, retyped"), "",
            { text("plain, retyped"), before[1], before[2] }, true },
        { "the same text and form is no change", 0, text("plain"), "", before, false },
        { "the same text made rich replaces the item", 0, rich("plain", "{\\rtf1 plain}"), "",
            { rich("plain", "{\\rtf1 plain}"), before[1], before[2] }, true },
        { "the same text made plain replaces the item", 2, text("styled"), "",
            { before[0], before[1], text("styled") }, true },
        { "an emptied plain comment goes", 0, text(""), "", { before[1], before[2] }, true },
        { "a link keeps its link and takes the quoted text", 1, text(""), "",
            { before[0], link(""), before[2] }, true },
        { "a link's same quoted text is no change", 1, text("quoted"), "", before, false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        make({ { "notes", before } });
        expectStored(NoteTextEdit::setComment(*note, c.index, c.item, c.author), c.changed);
        EXPECT_EQ(note->notes(), c.stored);
        undoAll();
    }
}

TEST_F(NoteTextEditTest, ACommentWithANewHashtagSaysSo)
{
    make({ { "notes", QVariantList { text("plain") } } });
    const NoteTextEdit::Result same = NoteTextEdit::setComment(*note, 0, text("plain again"), {});
    EXPECT_TRUE(same.changed);
    EXPECT_FALSE(same.hashtagsGrew);
    // The list holds one item, so index 1 appends. The flag is separate from changed: the edit
    // before this one changed the note too, but brought no hashtag.
    const NoteTextEdit::Result tagged = NoteTextEdit::setComment(*note, 1, text("#fresh idea"), {});
    EXPECT_TRUE(tagged.changed);
    EXPECT_TRUE(tagged.hashtagsGrew) << "the panes refresh their hashtag lists";
}
