// Text typed into an outline row, as the file holds it afterwards: titles, excerpts, plain and rich
// comments, quoted texts of merged notes, the empty new row that goes away again, the hashtag
// refresh after a burst of edits, and the caret index under an emphasised excerpt.
#include "OutlineFixture.h"

#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rtf/RtfReader.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace outlinetest;

namespace {

// Each test commits text through setNoteTitle, mostly by way of type(), and compares the result
// with disk(), while live() supplies the note to edit. The names of two notifications are
// collected in posted, and time moves only through fnd::Clock::advance where a test needs it.
class OutlineEditingTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
        window = std::make_shared<ui::Window>(QRectF(0, 0, 500, 900));
        table = outline();
        table->setFrame(QRectF(0, 0, 500, 900));
        window->addSubview(table);
        table->initTemplate();
        auto &center = fnd::NotificationCenter::defaultCenter();
        // The handlers are added after the outline is set up, so posts made by the setup are not
        // recorded. Each one copies name, because the loop variable refers to a list that is gone
        // when a post arrives.
        for (const QString &name : { notif::kRefreshAfterDBChange, notif::kUpdateHashtags }) {
            observers.append(center.addHandler(
                name, nullptr, [this, name](const fnd::Notification &) { posted.append(name); }));
        }
    }
    void TearDown() override
    {
        for (const auto id : std::as_const(observers))
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        table.reset();
        window.reset();
        OutlineTest::TearDown();
    }
    std::shared_ptr<CvBookNote> live(const QString &id) { return tool()->getNoteFromId(id); }
    // A note that is not in the file gives null, which the tests use to check for a deletion.
    std::shared_ptr<CvBookNote> disk(const QString &id)
    {
        return store::recordCast<CvBookNote>(noteOnDisk(id));
    }
    // The editor's text box holding `text`, in the editor's own look.
    std::shared_ptr<ui::TextView> box(const ui::AttributedString &text)
    {
        auto view = std::make_shared<ui::TextView>(QRectF(0, 0, 300, 40));
        view->setFont(font);
        view->setTextColor(Qt::black);
        view->setAttributedText(text);
        return view;
    }
    // The text gets the same font and colour as the box itself, so it carries no formatting of its
    // own and a comment typed this way is stored as plain text.
    std::shared_ptr<ui::TextView> box(const QString &text)
    {
        ui::TextAttributes plain;
        plain.font = font;
        plain.foregroundColor = QColor(Qt::black);
        return box(ui::AttributedString(text, plain));
    }
    // The subIndex selects the part: 1 is the title, 2 the excerpt, and from 3 on the comments, so
    // comment i is 3 + i. With two comments, 3 and 4 edit them and 5 appends.
    void type(const QString &id, int subIndex, const QString &text)
    {
        const auto view = box(text);
        table->setNoteTitle(view.get(), live(id), subIndex);
    }

    const QFont font = QFont(QStringLiteral("DejaVu Sans"), 14);
    vltest::FakeNoteEditability editability;
    vltest::FakeCoachingCounters coach;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DigestTableView> table;
    QList<int> observers;
    QStringList posted;
};

QVariantMap textItem(const QString &text)
{
    return { { "type", "TextNote" }, { "text", text } };
}

TEST_F(OutlineEditingTest, TitlesAreStoredOnOneLineAndCutAt250WithoutHalvingAnEmoji)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct Case
    {
        const char *why;
        QString typed;
        QString stored;
    };
    // The limit counts UTF-16 units. After 249 letters the emoji would take units 250 and 251, so
    // it is dropped whole; after 248 it ends exactly at 250 and stays. Line breaks vanish without
    // leaving a space, and outer spaces are trimmed.
    const Case cases[] = {
        { "line breaks go", "Two\nlines\r\n here ", "Twolines here" },
        { "300 characters keep 250", QString(300, 'a'), QString(250, 'a') },
        { "an emoji at the cut stays out whole", QString(249, 'b') + emoji + "tail", QString(249, 'b') },
        { "an emoji before the cut stays", QString(248, 'c') + emoji + "tail", QString(248, 'c') + emoji },
        { "spaces only: an empty title", "   ", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        type("p2", 1, c.typed);
        EXPECT_EQ(disk("p2")->notetitle(), c.stored);
    }
    // One count for each of the five cases, including the one that stores an empty title.
    EXPECT_EQ(coach.count(CoachingTask::NoteTitle), 5);
    EXPECT_EQ(coach.count(CoachingTask::OutlineWrite), 5);
}

TEST_F(OutlineEditingTest, ANewRowLeftEmptyGoesAndItsChildrenMoveUpWhileSpacesKeepIt)
{
    // Tab on q1 (the first row) makes a new parent row around it: q1 is its only child.
    ASSERT_TRUE(table->increaseLevel("q1"));
    const QString made = table->tempEditNote()->noteid();
    ASSERT_EQ(table->getNoteLevel("q1"), 1);
    // Drops whatever increaseLevel posted, so that the count below belongs to the deletion.
    posted.clear();
    type(made, 1, "");
    EXPECT_FALSE(disk(made)) << "the empty new note is deleted";
    EXPECT_EQ(table->getNoteLevel("q1"), 0) << "its child moved up a level";
    EXPECT_TRUE(topicOnDisk("T1")->value("mindlinks").toString().split('|').contains("q1"))
        << "the root list names the child now";
    EXPECT_EQ(posted.count(notif::kRefreshAfterDBChange), 1);
    EXPECT_FALSE(table->tempEditNote());

    ASSERT_TRUE(table->increaseLevel("q1"));
    const QString kept = table->tempEditNote()->noteid();
    // Two spaces are not an empty text, so the row survives, although trimming then leaves the
    // stored title empty.
    type(kept, 1, "  ");
    ASSERT_TRUE(disk(kept)) << "spaces keep the new row";
    EXPECT_EQ(disk(kept)->notetitle(), "");
    EXPECT_EQ(table->getNoteLevel("q1"), 1);
}

TEST_F(OutlineEditingTest, CommentsAsTheFileHoldsThem)
{
    ui::TextAttributes plain;
    plain.font = font;
    plain.foregroundColor = QColor(Qt::black);
    QFont boldFont = font;
    boldFont.setBold(true);
    ui::TextAttributes bold = plain;
    bold.font = boldFont;
    ui::AttributedString rich(QStringLiteral("plain and bold"), plain);
    // "plain and " is 10 characters long, so the range of 4 from index 10 covers exactly the word
    // "bold".
    rich.setAttributes(bold, 10, 4);

    // The comments are replaced by a known pair, so the positions used below do not depend on what
    // fill() stored.
    live("na")->setNotes({ textItem("first"),
        QVariantMap { { "type", "LinkNote" }, { "noteid", "m1" }, { "q_htext", "quoted" } } });
    ASSERT_TRUE(tool()->savedb());
    // na: 0 "first", 1 the link; 5 appends.
    type("na", 5, "");
    EXPECT_EQ(disk("na")->notes().size(), 2) << "an empty new comment adds nothing";

    // The bold range makes this a formatted comment. It is appended as the third, at index 2.
    table->setNoteTitle(box(rich).get(), live("na"), 5);
    const QVariantMap html = disk("na")->notes().value(2).toMap();
    EXPECT_EQ(html.value("type").toString(), "HtmlNote");
    EXPECT_EQ(html.value("text").toString(), "plain and bold");
    EXPECT_TRUE(html.value("html").toString().contains("bold"));
    EXPECT_EQ(html.value("htmlSize").toSizeF(), QSizeF(0, 0));
    // The RTF reads back with another reader than ours.
    QTemporaryDir dir;
    QFile file(dir.filePath("comment.rtf"));
    // The file is closed before unrtf starts, so that all bytes are written out. The program has
    // to be installed on the machine, otherwise the wait below fails.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html.value("rtf").toByteArray());
    file.close();
    QProcess unrtf;
    unrtf.start("unrtf", { "--text", file.fileName() });
    ASSERT_TRUE(unrtf.waitForFinished(10000)) << "unrtf runs";
    EXPECT_TRUE(QString::fromUtf8(unrtf.readAllStandardOutput()).contains("plain and bold"));

    type("na", 3, "first, retyped");
    // The whole map is compared, so a leftover key from another kind of comment would fail the
    // check.
    EXPECT_EQ(disk("na")->notes().value(0).toMap(),
        (QVariantMap { { "text", "first, retyped" }, { "type", "TextNote" } }))
        << "plain text: only text and type";

    // Position 4 is the link. Emptying its text keeps the item, unlike the text comment below,
    // whose removal takes the count from 3 to 2.
    type("na", 4, "");
    EXPECT_EQ(disk("na")->notes().value(1).toMap().value("q_htext").toString(), "")
        << "a merged note's quoted text may be emptied";
    EXPECT_EQ(disk("na")->notes().size(), 3);
    type("na", 3, "");
    EXPECT_EQ(disk("na")->notes().size(), 2) << "an empty text removes the comment";
    EXPECT_EQ(disk("na")->notes().value(0).toMap().value("type").toString(), "LinkNote");

    const QDateTime before = disk("na")->note_date();
    posted.clear();
    // The clock moves on so that a newly set date would differ from the one kept in before.
    fnd::Clock::advance(1000);
    // With two comments left the append position is 5, so 9 lies beyond it. The refresh is still
    // posted once.
    type("na", 9, "past the end");
    EXPECT_EQ(disk("na")->notes().size(), 2) << "past the append position nothing is stored";
    EXPECT_EQ(disk("na")->note_date(), before) << "nor is the note dated: it did not change";
    EXPECT_EQ(posted.count(notif::kRefreshAfterDBChange), 1);
}

TEST_F(OutlineEditingTest, ExcerptsKeepWhatAnEmptyOrEqualTextWouldRemove)
{
    // An empty text leaves the excerpt as it was, whereas it would remove a plain comment.
    type("c1", 2, "");
    EXPECT_EQ(disk("c1")->highlight_text(), "apple core");
    type("c1", 2, "apple core, retyped");
    EXPECT_EQ(disk("c1")->highlight_text(), "apple core, retyped");
}

TEST_F(OutlineEditingTest, ANewHashtagSavesAndPostsTheRefreshOnceTwoSecondsAfterABurst)
{
    type("na", 3, "about #apples");
    type("na", 3, "about #apples and #pears");
    EXPECT_TRUE(tool()->getTopicFromId("T1")->hashtags().contains("#pears"));
    // The clock counts in milliseconds. One short of 2000 nothing is posted yet, although the
    // topic already knows the new tag.
    fnd::Clock::advance(1999);
    EXPECT_EQ(posted.count(notif::kUpdateHashtags), 0);
    fnd::Clock::advance(1);
    EXPECT_EQ(posted.count(notif::kUpdateHashtags), 1);
    // A second timer left over from the first of the two edits would post again within this time.
    fnd::Clock::advance(5000);
    EXPECT_EQ(posted.count(notif::kUpdateHashtags), 1);
}

TEST_F(OutlineEditingTest, TextTypedIntoARowARebuildRemovedIsStillStored)
{
    table->setSearchText("pear");
    table->loadBookNotes(nullptr);
    // The test needs p1 to have no row. setNoteTitle gets the note itself, so the text can be
    // stored without one.
    ASSERT_LT(table->indexOfNote(*live("p1")), 0) << "p1's row is filtered away";
    type("p1", 1, "Apple tart");
    EXPECT_EQ(disk("p1")->notetitle(), "Apple tart");
}

TEST_F(OutlineEditingTest, AClickBehindAnEmphasisLandsBehindItsMarkers)
{
    struct Case
    {
        const char *why;
        QString text;
        int shown;
        int stored;
    };
    // The label shows "ab word rest of it". Its index 10 is the "s" of "rest", which the two pairs
    // of markers push to 14 in the stored text; index 4 is the "o" of "word", with only the
    // opening pair before it, so it becomes 6.
    const Case cases[] = {
        { "one emphasis ending at 6 before the click", "ab **word** rest of it", 10, 14 },
        { "inside the emphasis: only the opening marker", "ab **word** rest of it", 4, 6 },
        { "no emphasis", "plain text", 5, 5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DigestTableView::correctLabelClickIndex(c.text, c.shown), c.stored);
    }
}

} // namespace
