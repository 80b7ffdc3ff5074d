// The hashtag editor: tagging notes (sections, ticks, the notes on disk), the filter text of the
// filter mode, and managing hashtags (new, rename, delete) across every note, with the names the
// hot-word rule allows, one undo step per change, and rich comments that stay well formed; the
// colour it is drawn on where it lies.
#include "model/QueryFixture.h"

#include "base/HotWordScanner.h"
#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "library/CvUIHashtagViewController.h"
#include "library/HashtagCell.h"
#include "library/HashtagEditorHost.h"
#include "library/HashtagUpdateOperation.h"
#include "library/LibraryNotifications.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

using modeltest::richComment;
using modeltest::textComment;

// Panes around the editor in which one view stands for the card editor: a view lies in the card
// editor when that view holds it.
class CardHost : public HashtagEditorHost
{
public:
    // Keeps a reference, so the card view has to outlive the host.
    explicit CardHost(const ui::View &card)
        : m_card(card)
    {
    }
    bool liesInNoteEditor(const ui::View &view) const override
    {
        // The walk starts at the superview, so the card does not count as lying in itself, and a
        // view without a superview gives false.
        for (const ui::View *v = view.superview(); v; v = v->superview())
            if (v == &m_card)
                return true;
        return false;
    }

private:
    const ui::View &m_card;
};

// Runs the editor in a real window over a store on disk. Tests build notes with commented(), save
// them, hand them to the editor with setHashTagList() and call viewWillAppear(), then drive the
// editor's methods directly and compare its rows and ticks with what was written to disk.
class HashtagEditorTest : public modeltest::QueryFixture
{
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
        editor = std::make_shared<CvUIHashtagViewController>();
        window->addSubview(editor->sharedView());
        // Both observers are registered under this, and their callbacks write to the fixture's
        // members, so TearDown has to remove them while the fixture still exists.
        fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kUpdateHashtagSearch, nullptr,
            [this](const fnd::Notification &n) { searches.append(n.value("hashtagString").toString()); });
        fnd::NotificationCenter::defaultCenter().addObserver(
            this, notif::kUpdateHashtags, nullptr, [this](const fnd::Notification &) { ++collections; });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        // The hashtag list lives in the shared user defaults, so it is removed here; otherwise the
        // next test would start with this test's tags.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(HashtagUpdateOperation::kHashtagsKey);
        // The editor and window go before the base fixture takes down the services and store
        // beneath them.
        editor.reset();
        window.reset();
        QueryFixture::TearDown();
    }
    // A note of T1 on book A with these comments, its derived fields computed and stored.
    std::shared_ptr<CvBookNote> commented(
        const QString &id, const QVariantList &items, const QString &topicId = "T1")
    {
        // The note exists in memory at this point. A test calls savedb() afterwards, before it
        // reads the note back from disk.
        auto n = note(id, topicId, { { "bookmd5", kBookA }, { "notes", items } });
        n->updateMediaList();
        return n;
    }
    // The rows of a section as the table shows them.
    QStringList rows(int section) const
    {
        // The row count comes from the data source and the names from the editor, so no cell has
        // to be laid out for this to work.
        QStringList out;
        ui::TableView *table = editor->tableView();
        for (int row = 0; row < table->dataSource()->numberOfRowsInSection(table, section); ++row)
            out.append(editor->hashtagAt({ section, row }));
        return out;
    }
    // The hashtags whose rows the table shows ticked.
    QStringList ticked() const
    {
        QStringList out;
        for (const ui::IndexPath &path : editor->tableView()->indexPathsForSelectedRows())
            out.append(editor->hashtagAt(path));
        return out;
    }
    // Looks through the sections in order and returns the first row holding the tag. A missing tag
    // records a failure without ending the test, and the caller gets the path -1, -1.
    ui::IndexPath pathOf(const QString &tag) const
    {
        ui::TableView *table = editor->tableView();
        for (int section = 0; section < table->dataSource()->numberOfSectionsInTableView(table); ++section)
            for (int row = 0; row < table->dataSource()->numberOfRowsInSection(table, section); ++row)
                if (editor->hashtagAt({ section, row }) == tag)
                    return { section, row };
        ADD_FAILURE() << "no row " << tag.toStdString();
        return { -1, -1 };
    }
    // The hashtags of a note as stored on disk.
    QStringList tagsOnDisk(const QString &noteId) const
    {
        // Derives the tags from the stored notes_text with the scanner. A note that is not on disk
        // gives "none", which keeps it apart from a stored note without hashtags, whose list is
        // empty.
        const auto stored = noteOnDisk(noteId);
        return stored ? HotWordScanner::hashtags(stored->value("notes_text").toString())
                      : QStringList { "none" };
    }
    QStringList notesTextsOnDisk() const
    {
        // Reads the database file from a separate process, so the result is what was really
        // written and not what the model holds in memory. NULL texts come out as empty lines.
        QProcess sqlite;
        sqlite.start(
            "sqlite3", { m_services->storePath(), "select coalesce(notes_text, '') from e_BookNote" });
        EXPECT_TRUE(sqlite.waitForFinished(20000));
        EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
        // Splitting on line ends means a text of several lines gives several entries, and the last
        // line end gives an empty one. The callers search the entries for a tag, so this does not
        // matter to them, but the length is not a note count.
        return QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n');
    }
    void setStored(const QStringList &tags) { HashtagUpdateOperation::writeHashtags(tags); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIHashtagViewController> editor;
    // The filter texts posted so far, oldest first; tests look at the last one.
    QStringList searches;
    // How many times kUpdateHashtags was posted; a tick that changes nothing must leave it as it
    // was.
    int collections = 0;
};

TEST_F(HashtagEditorTest, TaggingShowsTheNotebooksTagsFirstAndATickAddsTheTagToTheNoteOnDisk)
{
    // The notebook's tags decide the first section, the note's own tags the ticks: #b is in both,
    // #c in the notebook alone, and #a and #d in neither.
    tool()->getTopicFromId("T1")->setHashtags("#b #c");
    const auto n = commented("N1", { textComment("#b first") });
    ASSERT_TRUE(tool()->savedb());

    editor->setHashTagList({ "#a", "#b", "#c", "#d", "#vellorance_voice" }, { n });
    editor->viewWillAppear(false);

    EXPECT_EQ(rows(0), (QStringList { "#b", "#c" })) << "ticked, then the notebook's";
    EXPECT_EQ(rows(1), (QStringList { "#a", "#d" })) << "no reserved tag";
    EXPECT_EQ(ticked(), QStringList { "#b" });
    ui::TableViewDelegate *delegate = editor->tableView()->tableDelegate();
    ASSERT_TRUE(delegate);
    // The label is taken to be the header view's first subview; a header without a view reads as
    // an empty string.
    const auto header = [&](int section) {
        const auto view = delegate->viewForHeaderInSection(editor->tableView(), section);
        return view ? static_cast<ui::Label *>(view->subviews().value(0).get())->text() : QString();
    };
    EXPECT_EQ(header(0), "Tags in current notebook");
    EXPECT_EQ(header(1), "All other tags");
    // That is 286 points high: 50 for the bar, 176 for four rows and 60 for two headers. The
    // reserved tag takes no row and so adds nothing.
    EXPECT_EQ(editor->preferredContentSize(), QSizeF(300, 50 + 44 * 4 + 30 * 2))
        << "the bar, the rows and both headers";
    // In a popover of that size every row and header shows whole, the last header too.
    editor->view()->setFrame(QRectF(QPointF(0, 0), editor->preferredContentSize()));
    // The layout has to run before the sizes are read, as contentSize and bounds would otherwise
    // still belong to the earlier frame.
    editor->viewWillLayoutSubviews();
    editor->tableView()->layoutIfNeeded();
    EXPECT_LE(editor->tableView()->contentSize().height(), editor->tableView()->bounds().height())
        << "\"All other tags\" is not cut off at the foot";

    // Passes the tick straight to the editor, with true for ticked. The new tag comes after the
    // one already there, so the note reads #b, #a.
    editor->didSelectRow(pathOf("#a"), true);
    EXPECT_EQ(tagsOnDisk("N1"), (QStringList { "#b", "#a" }));
    EXPECT_EQ(rows(1), (QStringList { "#a", "#d" })) << "the order stays while the user ticks";
    EXPECT_TRUE(ticked().contains("#a"));
    EXPECT_EQ(collections, 1);
    EXPECT_TRUE(topicOnDisk("T1")->value("hashtags").toString().contains("#a"));

    // One undo step takes it back.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(tagsOnDisk("N1"), QStringList { "#b" });
}

TEST_F(HashtagEditorTest, WithTwoNotesATagOfOneIsTickedAndUntickingRemovesItFromBoth)
{
    // #x is on one note and #y on both, so a tick means that at least one of the notes has the
    // tag, while #z stays unticked.
    const auto one = commented("N1", { textComment("#x #y") });
    const auto two = commented("N2", { textComment("#y") });
    ASSERT_TRUE(tool()->savedb());
    editor->setHashTagList({ "#x", "#y", "#z" }, { one, two });
    editor->viewWillAppear(false);
    EXPECT_EQ(ticked(), (QStringList { "#x", "#y" }));

    // Unticking edits both notes but takes out #y alone: N1 keeps #x, and N2 is still on disk with
    // an empty list.
    editor->didSelectRow(pathOf("#y"), false);
    EXPECT_EQ(tagsOnDisk("N1"), QStringList { "#x" });
    EXPECT_EQ(tagsOnDisk("N2"), QStringList {});
    EXPECT_EQ(ticked(), QStringList { "#x" });

    // Without notes a tick changes nothing.
    editor->setHashTagList({ "#x", "#y" }, QList<std::shared_ptr<CvBookNote>> {});
    // The untick above may have raised the count, so it starts again from 0 to cover just the tick
    // that follows.
    collections = 0;
    editor->didSelectRow({ 0, 0 }, true);
    EXPECT_EQ(collections, 0);
    EXPECT_EQ(tagsOnDisk("N1"), QStringList { "#x" });
    EXPECT_EQ(editor->preferredContentSize(), QSizeF(300, 50 + 44 * 2 + 30 * 2));
}

TEST_F(HashtagEditorTest, TheFilterTicksInitialHashtagsAndPostsTheFilterTextInTickOrder)
{
    // Passing strings instead of notes puts the editor in filter mode. Of the initial strings #a
    // matches a row and is ticked; "word" and "|" are not hashtags and tick nothing.
    editor->setHashTagList({ "#b", "#a", "#vellorance_voice" }, QStringList { "#a", "word", "|" });
    editor->viewWillAppear(false);
    EXPECT_EQ(rows(0), (QStringList { "#a", "#b", "#vellorance_voice" })) << "reserved tags show";
    EXPECT_EQ(ticked(), QStringList { "#a" });
    // In filter mode the height is 44 a row plus a fixed 130, here 262. The 16 rows of section 1
    // do not count towards it.
    EXPECT_EQ(editor->preferredContentSize(), QSizeF(300, 44 * 3 + 130));
    EXPECT_EQ(editor->tableView()->dataSource()->numberOfRowsInSection(editor->tableView(), 1), 16);

    // The segment chooses the joiner: index 0 puts a space between the terms and index 1 a "|".
    editor->combineMode()->setSelectedSegmentIndex(0);
    // A row of section 1 stands for a colour, written as its row number in one hexadecimal digit:
    // row 3 gives ###COLOR3 and row 12 gives ###COLORC.
    editor->didSelectRow({ 1, 3 }, true);
    EXPECT_EQ(searches.value(searches.size() - 1), "#a ###COLOR3");
    editor->combineMode()->setSelectedSegmentIndex(1);
    // The test calls the handler itself after setting the segment, and the same ticks are posted
    // again with the other joiner.
    editor->combineModeChange();
    EXPECT_EQ(searches.value(searches.size() - 1), "#a|###COLOR3") << "switching posts again";
    editor->didSelectRow({ 1, 12 }, true);
    // #b is ticked after both colours yet stands before them in the text, so the terms follow the
    // order of the rows and not the order in which they were ticked.
    editor->didSelectRow(pathOf("#b"), true);
    EXPECT_EQ(searches.value(searches.size() - 1), "#a|#b|###COLOR3|###COLORC");
    editor->didSelectRow({ 1, 3 }, false);
    EXPECT_EQ(searches.value(searches.size() - 1), "#a|#b|###COLORC");

    // A search of white space only shows no hashtag; a word narrows, ignoring case.
    editor->searchBar()->setText("  ");
    // The search bar's text takes effect through filterTagList(), which the test calls itself. Two
    // spaces count as a search that matches nothing, not as an empty search.
    editor->filterTagList();
    EXPECT_EQ(rows(0), QStringList {});
    editor->searchBar()->setText("VELLO");
    editor->filterTagList();
    EXPECT_EQ(rows(0), QStringList { "#vellorance_voice" });
}

TEST_F(HashtagEditorTest, ANewHashtagNeedsANameTheHotWordRuleAllows)
{
    struct Case
    {
        QString typed;
        // The tag the name becomes, or nullopt when the name is refused.
        std::optional<QString> hashtag;
    };
    // White space at the ends is dropped and one leading "#" is accepted or added, so " \tÉtude "
    // becomes "#Étude". White space inside, a second "#", and signs such as "-", "<", "{" or "\"
    // make the name invalid, as does having nothing after the "#".
    const Case kCases[] = {
        { "Idea", "#Idea" },
        { "#Idea", "#Idea" },
        { "Idea_2", "#Idea_2" },
        { " \tÉtude ", "#Étude" },
        { "two words", std::nullopt },
        { "##x", std::nullopt },
        { "a-b", std::nullopt },
        { "   ", std::nullopt },
        { "", std::nullopt },
        { "#", std::nullopt },
        { "<b>", std::nullopt },
        { "{", std::nullopt },
        { "\\par", std::nullopt },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(CvUIHashtagViewController::hashtagFromName(c.typed), c.hashtag);
    }

    // Through the alert: OK follows the name; OK creates the tag on the note.
    const auto n = commented("N1", { textComment("plain") });
    ASSERT_TRUE(tool()->savedb());
    editor->setHashTagList({ "#a" }, { n });
    editor->viewWillAppear(false);
    editor->manageHashtags();
    editor->addHashtag();
    ui::AlertController *alert = editor->alert();
    ASSERT_TRUE(alert);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Changing the text and refreshing are separate steps: refreshFirstOtherButton() judges
        // the name again and enables or disables OK, the button at index 1.
        alert->setTextFieldText(0, c.typed);
        alert->refreshFirstOtherButton();
        EXPECT_EQ(alert->buttonAtIndex(1)->isEnabled(), c.hashtag.has_value());
    }
    // The loop leaves the refused name "\par" in the field, so a valid one has to be typed and
    // judged before OK is pressed.
    alert->setTextFieldText(0, "Idea");
    alert->refreshFirstOtherButton();
    alert->dismissWithButtonIndex(1);
    EXPECT_EQ(tagsOnDisk("N1"), QStringList { "#Idea" });
    EXPECT_EQ(editor->hashTagList(), (QStringList { "#Idea", "#a" }));
    EXPECT_EQ(editor->preferredContentSize(), QSizeF(300, 50 + 44 * 2 + 30 * 2))
        << "sized as when it was set up, so the popover keeps both rows in view";

    // An invalid name that reaches OK anyway changes nothing; a listed tag is not listed twice.
    editor->createHashtag("two words");
    EXPECT_EQ(tagsOnDisk("N1"), QStringList { "#Idea" });
    // #a is already in the list but not on the note. The note gains it, the list keeps its single
    // entry, and the undo below takes back this step while #Idea from the earlier one stays.
    editor->createHashtag("a");
    EXPECT_EQ(tagsOnDisk("N1"), (QStringList { "#Idea", "#a" }));
    EXPECT_EQ(editor->hashTagList().count("#a"), 1);
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(tagsOnDisk("N1"), QStringList { "#Idea" }) << "one undo step";
}

TEST_F(HashtagEditorTest, RenamingChecksTheNameAndRewritesEveryNoteKeepingTheTicks)
{
    topic("T3", kBookA, {});
    // #ab begins with #a, so a plain text replacement would damage it. N1 also holds #a in a rich
    // comment, and N2 holds it in a notebook other than T1.
    const auto one = commented("N1", { textComment("#a and #ab"), richComment("#a") });
    const auto two = commented("N2", { textComment("#a in another notebook") }, "T3");
    ASSERT_TRUE(tool()->savedb());
    setStored({ "#a", "#ab", "#c" });
    // The editor is given N1 alone, so a change to N2 shows that renaming reaches beyond the notes
    // being edited.
    editor->setHashTagList(HashtagUpdateOperation::storedHashtags(), { one });
    editor->viewWillAppear(false);

    // The first name is valid but equals the old one; the others fail the name rule. In either
    // case both notes and the list must stay as they are.
    for (const QString name : { "#a", "", "two words", "##a", "<b>", "{", "\\par", "#" }) {
        SCOPED_TRACE(name.toStdString());
        editor->renameHashtag("#a", name);
        EXPECT_EQ(tagsOnDisk("N1"), (QStringList { "#a", "#ab" }));
        EXPECT_EQ(tagsOnDisk("N2"), QStringList { "#a" });
        EXPECT_EQ(editor->hashTagList(), (QStringList { "#a", "#ab", "#c" }));
    }

    editor->renameHashtag("#a", "Idea");
    EXPECT_EQ(tagsOnDisk("N1"), (QStringList { "#Idea", "#ab" })) << "the \"#\" is given";
    EXPECT_EQ(tagsOnDisk("N2"), QStringList { "#Idea" });
    EXPECT_EQ(editor->hashTagList(), (QStringList { "#Idea", "#ab", "#c" }));
    EXPECT_TRUE(ticked().contains("#Idea"));

    // A single undo has to restore the notes of both notebooks.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(tagsOnDisk("N1"), (QStringList { "#a", "#ab" })) << "one undo step";
    EXPECT_EQ(tagsOnDisk("N2"), QStringList { "#a" });
}

TEST_F(HashtagEditorTest, DeletingATagRemovesItFromEveryNoteAndTheStoredList)
{
    // More than the 1000 notes mentioned in the message below, so a delete that stopped at that
    // many would leave #gone behind. N1499, the last one made, is checked by itself.
    constexpr int kNotes = 1500;
    for (int i = 0; i < kNotes; ++i)
        commented(QStringLiteral("N%1").arg(i), { textComment(QStringLiteral("#gone #kept %1").arg(i)) });
    ASSERT_TRUE(tool()->savedb());
    setStored({ "#gone", "#kept" });
    // The empty string list opens the filter mode without ticks. No note is handed over, so the
    // delete has to find the notes in the store.
    editor->setHashTagList(HashtagUpdateOperation::storedHashtags(), QStringList {});
    editor->viewWillAppear(false);
    editor->manageHashtags();
    ASSERT_TRUE(editor->isManaging());

    // The table's delete control on the row of #gone; colour rows never offer it.
    ui::TableView *table = editor->tableView();
    // Section 1 holds the colours in filter mode; they are not stored hashtags and so cannot be
    // deleted.
    EXPECT_FALSE(table->dataSource()->canEditRowAtIndexPath(table, { 1, 0 }));
    EXPECT_TRUE(table->dataSource()->canEditRowAtIndexPath(table, pathOf("#gone")));
    // Calls the data source as the table's delete control would, which runs the editor's own path
    // for deleting a row.
    table->dataSource()->commitEditingStyle(
        table, ui::TableViewDataSource::EditingStyle::Delete, pathOf("#gone"));

    int holding = 0;
    // The word boundary keeps a longer tag that merely starts with #gone from being counted.
    for (const QString &notesText : notesTextsOnDisk())
        holding += notesText.contains(QRegularExpression("#gone\\b")) ? 1 : 0;
    EXPECT_EQ(holding, 0) << "every note, not the first 1000";
    EXPECT_EQ(tagsOnDisk("N1499"), QStringList { "#kept" });
    EXPECT_EQ(HashtagUpdateOperation::storedHashtags(), QStringList { "#kept" });
    EXPECT_FALSE(topicOnDisk("T1")->value("hashtags").toString().contains("#gone"));
    EXPECT_EQ(editor->preferredContentSize(), QSizeF(300, 44 * 1 + 130)) << "the filter's size for one tag";

    // Shown again within 0.5 s, the editor comes up managing; later, selecting.
    EXPECT_TRUE(editor->lockEditing());
    editor->viewWillAppear(false);
    EXPECT_TRUE(editor->isManaging());
    // Moves the clock on by 500 ms, the whole of the lock's time, so reaching 0.5 s already counts
    // as later.
    fnd::Clock::advance(500);
    editor->viewWillAppear(false);
    EXPECT_FALSE(editor->isManaging());

    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(tagsOnDisk("N1499"), (QStringList { "#gone", "#kept" })) << "one undo step";
}

TEST_F(HashtagEditorTest, AfterARenameAndADeleteNoNoteHoldsTheOldTagAndRichCommentsStayWellFormed)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    // Stops the test when a tool is missing, since the processes below could not judge the files
    // without it.
    ASSERT_FALSE(xmllint.isEmpty()) << "scripts/install-deps installs libxml2-utils";
    ASSERT_FALSE(unrtf.isEmpty()) << "scripts/install-deps installs unrtf";
    const auto n = commented("N1", { richComment("#old"), textComment("#old and #gone") });
    // N2 is not handed to the editor, yet its rich comment has to lose #gone too.
    commented("N2", { richComment("#gone") });
    ASSERT_TRUE(tool()->savedb());
    editor->setHashTagList({ "#old", "#gone" }, { n });
    editor->viewWillAppear(false);

    // Both changes are made before anything is checked, so the delete works on notes whose markup
    // the rename has already rewritten.
    editor->renameHashtag("#old", "#new");
    editor->removeHashtag("#gone");

    for (const QString &notesText : notesTextsOnDisk()) {
        EXPECT_FALSE(notesText.contains(QRegularExpression("#old\\b"))) << notesText.toStdString();
        EXPECT_FALSE(notesText.contains(QRegularExpression("#gone\\b"))) << notesText.toStdString();
    }
    const QString folder = QString::fromStdString(vltest::makeTempDir("rich"));
    // Counts the rich comments examined. The final check for 2, one from each note, stops the test
    // from passing because the loop skipped them.
    int checked = 0;
    for (const QString id : { "N1", "N2" }) {
        const auto stored = noteOnDisk(id);
        ASSERT_TRUE(stored);
        for (const QVariant &v : stored->value("notes").toList()) {
            const QVariantMap item = v.toMap();
            if (item.value("type") != "HtmlNote")
                continue;
            ++checked;
            const QString html = folder + "/note.html";
            const QString rtf = folder + "/note.rtf";
            // The same two files serve both notes; opening them for writing alone empties them
            // first, so nothing of N1's comment is left under N2's.
            QFile h(html), r(rtf);
            ASSERT_TRUE(h.open(QIODevice::WriteOnly) && r.open(QIODevice::WriteOnly));
            h.write(item.value("html").toString().toUtf8());
            r.write(item.value("rtf").toByteArray());
            // The files are closed before the tools start, so that buffered text has reached the
            // disk when another process reads it.
            h.close();
            r.close();
            QProcess lint;
            // With --noout the tool prints no document, and a parse error shows in the exit code
            // and on standard error.
            lint.start(xmllint, { "--html", "--noout", html });
            ASSERT_TRUE(lint.waitForFinished());
            EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
            QProcess read;
            read.start(unrtf, { "--text", rtf });
            ASSERT_TRUE(read.waitForFinished());
            EXPECT_EQ(read.exitCode(), 0);
            const QString plain = QString::fromUtf8(read.readAllStandardOutput());
            // An emptied document would also be free of the old tags, so the text around the tag
            // has to be there still.
            EXPECT_TRUE(plain.contains("see")) << plain.toStdString();
            EXPECT_FALSE(plain.contains(QRegularExpression("#old\\b|#gone\\b"))) << plain.toStdString();
            // N1 alone had #old, so #new is expected there; N2's tag was deleted without a
            // replacement.
            if (id == QLatin1String("N1"))
                EXPECT_TRUE(plain.contains("#new")) << plain.toStdString();
        }
    }
    EXPECT_EQ(checked, 2);
}

TEST_F(HashtagEditorTest, InsideTheCardEditorTheEditorIsDrawnOnTheBookPageColour)
{
    const auto card = std::make_shared<ui::View>(QRectF(0, 0, 600, 600));
    window->addSubview(card);
    CardHost host(*card);
    struct Case
    {
        const char *name;
        const char *theme;
        bool installed;
        bool inCard;
        // A function rather than a colour, because the colour depends on the current theme and has
        // to be asked for after the row's theme is set.
        RgbaColor (*expected)();
    };
    const Case cases[] = {
        { "no host: the shelf", "Default", false, true, &InterfaceTheme::defaultBookShelfColor },
        { "beside the card: the shelf", "Default", true, false, &InterfaceTheme::defaultBookShelfColor },
        { "in the card: the page", "Default", true, true, &InterfaceTheme::defaultBookPageColor },
        { "in the card, sepia: the page", "Sepia", true, true, &InterfaceTheme::defaultBookPageColor },
        { "beside the card, sepia: the shelf", "Sepia", true, false, &InterfaceTheme::defaultBookShelfColor },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceTheme::setCurrentTheme(QString::fromLatin1(c.theme), nullptr);
        // If the two colours were equal, a row could pass with the editor drawn in the wrong one.
        ASSERT_NE(InterfaceTheme::defaultBookPageColor(), InterfaceTheme::defaultBookShelfColor())
            << "the theme tells the two places apart";
        // Theme, host and parent view are in place before viewWillAppear(), so that the colour is
        // chosen for this row's position and not the one before.
        editor->setHost(c.installed ? &host : nullptr);
        editor->view()->removeFromSuperview();
        (c.inCard ? card : std::static_pointer_cast<ui::View>(window))->addSubview(editor->sharedView());
        editor->setHashTagList({ "#a" }, QList<std::shared_ptr<CvBookNote>> {});
        editor->viewWillAppear(false);

        // At scale 1 a pixel is a point, so the positions below are in the view's own coordinates.
        const QImage shot
            = ui::ViewRenderer(1).renderToImage(*editor->view()).convertToFormat(QImage::Format_RGB32);
        const QColor expected = toQColor(c.expected());
        // Below the rows the transparent table shows the view's own colour.
        for (const QPoint at : { QPoint(150, 480), QPoint(10, 470), QPoint(290, 300) })
            EXPECT_EQ(QColor(shot.pixel(at)).name(), expected.name()) << at.x() << "," << at.y();
    }
    // The theme is shared state, so Default is set again for the tests that follow.
    InterfaceTheme::setCurrentTheme(QStringLiteral("Default"), nullptr);
}

} // namespace
