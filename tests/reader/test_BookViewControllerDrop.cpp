// Content dropped onto notes: strings as titles or comments, the in-app browser's address, a
// selection replacing or joining the target, cut and copied notes moved or cloned under it, and
// the undo steps and saves of a drop.
#include "reader/DropFixture.h"
#include "reader/MenuFixture.h"

#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "platform/pasteboard/DragInfo.h"
#include "reader/NoteDrop.h"
#include "reader/PageSelection.h"
#include "reader/SelectionCommands.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using vltest::MenuTest;

// Stands in for the reader's host with an address that a test can set, and counts the coaching
// calls for DragToNote so that a test can tell how many drops were reported. The address is empty
// until a test fills it.
class DropHost : public vltest::MenuHost
{
public:
    QString webBrowserUrl() const override { return browserUrl; }
    int drags() const { return coaching.count(CoachingTask::DragToNote); }
    QString browserUrl;
};

// A drop is handed straight to the reader's noteDrop() as a DragToNote notification, and the
// outcome is then read mostly from disk with diskNote. Because nothing is saved between the drop
// and that read, the checks also prove that the drop saves by itself.
class DropTest : public MenuTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the host is installed into the reader it
        // provides. T1 is the notebook the reader works in; T2 serves as the foreign one for
        // cloning.
        MenuTest::SetUp();
        dropHost.install(*reader);
        insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "title", "Reader notebook" } });
        insert(QStringLiteral("Topic"), { { "topicid", "T2" }, { "title", "Other notebook" } });
    }
    void TearDown() override
    {
        // User defaults are shared by the whole process, so the switch that one test turns on is
        // removed here and cannot change how the next test's drops behave.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("corvane_dragsourceurl"));
        MenuTest::TearDown();
    }
    // Posts a drop onto the note as the views do; `extra` adds drag info keys.
    void dropOn(const std::shared_ptr<CvBookNote> &note, const QStringList &strings,
        const QVariantList &items = {}, const QVariantMap &extra = {})
    {
        // The extra keys are copied first, so the note and the dragged items given as arguments
        // win if a key appears twice.
        QVariantMap info = extra;
        info.insert("note", QVariant::fromValue(note));
        info.insert("draggingItems", QVariantMap { { "strings", strings }, { "items", items } });
        deliver(info);
    }
    // DragToNote as the reader's observer hands it to its drop part (the fixture's reader never
    // loads its view, where it starts observing).
    void deliver(const QVariantMap &info)
    {
        reader->noteDrop().dragToNote(fnd::Notification(QStringLiteral("DragToNote"), nullptr, info));
    }
    // The URL is filed under the app's own note link type, and that is what makes it a link to act
    // on; the same URL within the plain strings is treated as text. The helper carries note,
    // notecut and notecopy addresses alike.
    static QVariantMap linkItem(const QString &url)
    {
        return { { ui::PasteboardType::kNoteLink, url.toUtf8() } };
    }
    std::shared_ptr<CvBookNote> note(const QString &id) { return tool()->getNoteFromId(id); }
    static QStringList commentTexts(const CvBookNote &n)
    {
        QStringList texts;
        for (const QVariant &item : n.notes())
            texts << CvBookNote::itemText(item.toMap());
        return texts;
    }

    DropHost dropHost;
};

TEST_F(DropTest, AStringTitlesAnEmptyNoteAndCommentsOneWithAnExcerptAndANoteLinkAlwaysComments)
{
    // The first case joins "first" and two such runs into 5 + 200 + 200 = 405 characters. The cut
    // at 250 keeps 5 + 200 + 45, so it falls inside the second run and shows that the limit
    // applies to the joined text, not to a single line.
    const QString line = QString("x").repeated(200);
    struct Case
    {
        const char *why;
        QVariantMap values;
        QVariantList items;
        QStringList strings;
        QString title;
        QStringList comments;
    };
    const Case cases[] = {
        { "an empty note takes the text as its title, line breaks gone, 250 at most", {}, {},
            { " first\r\n" + line + "\n" + line }, ("first" + line + line).left(250), {} },
        { "a note with an excerpt takes it as a comment", { { "highlight_text", "excerpt" } }, {},
            { "dropped" }, "", { "dropped" } },
        { "a note link on an empty note is a comment", {}, { linkItem("revuvivudivud://note/ZZZZ9") }, {}, "",
            { "revuvivudivud://note/ZZZZ9" } },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Counting up gives TARGET1 to TARGET3, so no case sees what an earlier drop left on its
        // note.
        const auto target = storedNote(QStringLiteral("TARGET%1").arg(++n), c.values);
        dropOn(target, c.strings, c.items);
        const auto stored = diskNote(target->noteid());
        ASSERT_TRUE(stored) << "on disk when the drop is taken";
        EXPECT_EQ(stored->notetitle(), c.title);
        EXPECT_EQ(commentTexts(*stored), c.comments);
        for (const QVariant &item : stored->notes())
            EXPECT_EQ(item.toMap().value("type"), "TextNote");
    }
}

// The first drop adds the text and then the address; the second adds its text again, though it is
// a duplicate, but not the address, which is already among the comments. That makes three comments
// from two drops.
TEST_F(DropTest, TheBrowserAddressIsAddedOnceAndEachItemIsOneSavedUndoStep)
{
    fnd::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("corvane_dragsourceurl"));
    dropHost.browserUrl = "https://example.org/page.html";
    const auto target = storedNote("WEBTARGET", { { "notetitle", "titled" } });
    ASSERT_TRUE(tool()->savedb());
    vltest::MenuLog log({ "ReloadDigestNotes", "RefreshAfterDBChange" });
    dropOn(target, { "from the page" }, {}, { { "draggingFromWeb", true } });
    dropOn(target, { "from the page" }, {}, { { "draggingFromWeb", true } });
    EXPECT_EQ(commentTexts(*diskNote("WEBTARGET")),
        QStringList({ "from the page", "https://example.org/page.html", "from the page" }))
        << "the address once, on disk when each drop is taken";
    // Two pairs for two drops: the first drop adds two comments and still announces itself once.
    EXPECT_EQ(log.names(),
        QStringList(
            { "ReloadDigestNotes", "RefreshAfterDBChange", "ReloadDigestNotes", "RefreshAfterDBChange" }));
    EXPECT_EQ(log.last("ReloadDigestNotes").value("command"), "modify");

    // Two strings of one drop: two steps, undone one at a time.
    const auto other = storedNote("TWOSTEPS", { { "notetitle", "titled" } });
    ASSERT_TRUE(tool()->savedb());
    QVariantMap info { { "note", QVariant::fromValue(other) },
        { "draggingItems", QVariantMap { { "strings", QStringList { "one", "two" } } } } };
    deliver(info);
    EXPECT_EQ(commentTexts(*diskNote("TWOSTEPS")), QStringList({ "one", "two" }));
    // The steps come off in reverse order: the first undo removes "two", the second "one", which
    // leaves no comments.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(commentTexts(*diskNote("TWOSTEPS")), QStringList({ "one" })) << "each undo on disk at once";
    CvUndoManager::sharedInstance()->undo();
    EXPECT_TRUE(diskNote("TWOSTEPS")->notes().isEmpty());
}

// The target has no title on purpose. An empty note would take the string as its title, so a title
// that stays empty shows the drop was ignored.
TEST_F(DropTest, OnlyTheActiveReaderTakesADrop)
{
    const auto target = storedNote("INACTIVE");
    ActiveReader::setReader(std::make_shared<BookViewController>());
    dropOn(target, { "ignored" });
    EXPECT_TRUE(target->notetitle().isEmpty());
    // The check above is an EXPECT, which lets the test go on when it fails, so the fixture's
    // reader is made active again in either case.
    ActiveReader::setReader(reader);
}

// The mindlinks field holds the ids of a note's children, so these strings build the chain
// PARENTA, CHILDA, GRANDC. HOLDER points to EMPTYT to make visible whose place the last drop
// fills.
TEST_F(DropTest, CutNotesMoveUnderTheTargetOrTakeTheEmptyNotesPlace)
{
    // PARENTA (with child CHILDA), LONEB at the notebook's root; FULLT has content, EMPTYT none.
    storedNote("PARENTA", { { "notetitle", "parent" }, { "mindlinks", "CHILDA" } });
    storedNote("CHILDA", { { "notetitle", "child" }, { "mindlinks", "GRANDC" } });
    storedNote("GRANDC", { { "notetitle", "grandchild" } });
    storedNote("HOLDER", { { "mindlinks", "EMPTYT" } });
    const auto full = storedNote("FULLT", { { "notetitle", "full" } });
    const auto empty = storedNote("EMPTYT", { { "mindpos", "10.000000,20.000000" } });
    const auto lone = storedNote("LONEB", { { "notetitle", "lone" } });
    // Hidden beforehand, so that the last check can tell that taking the empty note's place also
    // shows the moved note.
    lone->setHidden(true);
    ASSERT_TRUE(tool()->savedb());

    // Parent and child cut together: the parent moves, the child stays under it.
    dropOn(full, {},
        { linkItem("revuvivudivud://notecut/CHILDA"), linkItem("revuvivudivud://notecut/PARENTA") });
    // The child was listed before its parent in the drop, yet PARENTA alone is linked here. Had
    // CHILDA been moved as well, the field would name both and PARENTA would have lost its child.
    EXPECT_EQ(diskNote("FULLT")->mindlinks(), "PARENTA");
    EXPECT_FALSE(diskNote("FULLT")->mindclose()) << "expanded";
    EXPECT_EQ(diskNote("PARENTA")->mindlinks(), "CHILDA");
    EXPECT_TRUE(commentTexts(*diskNote("FULLT")).isEmpty()) << "a cut URL is no comment";

    // A note dropped onto its own descendant stays where it is.
    dropOn(note("GRANDC"), {}, { linkItem("revuvivudivud://notecut/PARENTA") });
    EXPECT_EQ(diskNote("FULLT")->mindlinks(), "PARENTA");
    EXPECT_TRUE(diskNote("GRANDC")->mindlinks().isEmpty());

    // One cut note onto an empty note takes its place and is shown.
    dropOn(empty, {}, { linkItem("revuvivudivud://notecut/LONEB") });
    EXPECT_EQ(diskNote("EMPTYT"), nullptr) << "the empty note is deleted";
    // The parent's link now names LONEB where it named EMPTYT, and the position on the map is
    // taken over too, so the moved note appears where the empty one stood.
    EXPECT_EQ(diskNote("HOLDER")->mindlinks(), "LONEB");
    EXPECT_EQ(diskNote("LONEB")->mindpos(), "10.000000,20.000000");
    EXPECT_FALSE(diskNote("LONEB")->hidden());
}

TEST_F(DropTest, AnotherNotebooksNoteIsClonedAndItsTreeDeletedWhenCutButKeptWhenCopied)
{
    storedNote("TARGETX", { { "notetitle", "target" } });
    for (const char *id : { "FOREIGNCUT", "FOREIGNCOPY" }) {
        // The title repeats the id, which lets the clones be told apart later by title, whatever
        // ids they have. The different topicid is what makes these notes foreign to the reader's
        // notebook.
        QVariantMap v { { "noteid", id }, { "topicid", "T2" }, { "bookmd5", "B2" }, { "notetitle", id } };
        insert(QStringLiteral("BookNote"), v);
    }
    ASSERT_TRUE(tool()->savedb());

    dropOn(note("TARGETX"), {}, { linkItem("revuvivudivud://notecut/FOREIGNCUT") });
    dropOn(note("TARGETX"), {}, { linkItem("revuvivudivud://notecopy/FOREIGNCOPY") });

    EXPECT_EQ(diskNote("FOREIGNCUT"), nullptr) << "the dragged tree is deleted";
    EXPECT_NE(diskNote("FOREIGNCOPY"), nullptr) << "a copied tree stays";
    // Child ids are separated by a bar. The order of the titles collected from them must follow
    // the order of the two drops, so a new child goes to the end.
    const QStringList children = diskNote("TARGETX")->mindlinks().split('|', Qt::SkipEmptyParts);
    ASSERT_EQ(children.size(), 2);
    QStringList titles;
    for (const QString &id : children) {
        const auto child = diskNote(id);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->topicid(), "T1") << "clones land in the reader's notebook";
        titles << child->notetitle();
    }
    EXPECT_EQ(titles, QStringList({ "FOREIGNCUT", "FOREIGNCOPY" }));
}

TEST_F(DropTest, CutUrlsInPlainTextAreTextAndACutUrlLeavesTheUndoStackAsItWas)
{
    storedNote("VICTIM", { { "notetitle", "stays" } });
    const auto target = storedNote("PLAINT", { { "notetitle", "target" } });
    ASSERT_TRUE(tool()->savedb());

    // The target has a title, so a dropped string becomes a comment; the address inside it must
    // neither move VICTIM nor be taken out of the text.
    dropOn(target, { "see revuvivudivud://notecut/VICTIM" });
    EXPECT_EQ(commentTexts(*diskNote("PLAINT")), QStringList { "see revuvivudivud://notecut/VICTIM" });
    EXPECT_TRUE(diskNote("PLAINT")->mindlinks().isEmpty()) << "plain text moves no note";
    EXPECT_NE(diskNote("VICTIM"), nullptr);

    // The user's last edit, then a cut URL under our type naming a deleted note: undo still
    // reverts that edit.
    reader->selectionCommands().setNoteTitle(QStringLiteral("renamed"), target);
    ASSERT_TRUE(tool()->savedb());
    // No note with this id was stored, so the drop has nothing to move. If it still left a step
    // behind, the undo below would use that one up and the title would stay "renamed".
    dropOn(target, {}, { linkItem("revuvivudivud://notecut/DELETEDNOTE") });
    EXPECT_EQ(target->notetitle(), "renamed");
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(diskNote("PLAINT")->notetitle(), "target") << "the undo reverted the rename";
}

// A dropped selection has two outcomes. BARE has no excerpt, so a new highlight replaces it and
// inherits its title, child, position and comment; EXCERPT has one, so it stays and gains the
// selection as a linked comment.
TEST_F(DropTest, ASelectionReplacesANoteWithoutExcerptAndJoinsOneWithAnExcerpt)
{
    const _PDF_Selection sel { 1, { 56, 764 }, 1, { 300, 764 } };
    reader->pageSelection().setPDFSelection(&sel, true, false);
    // The drops below build their highlights from the reader's selection, so without one the test
    // stops here.
    ASSERT_TRUE(reader->pdfSelectionLst().has_value()) << "the reader makes no selection from a request";

    storedNote("HOLDS", { { "mindlinks", "BARE" } });
    const auto bare = storedNote(
        "BARE", { { "notetitle", "my title" }, { "mindlinks", "KID" }, { "mindpos", "5.000000,6.000000" } });
    bare->setNotesAndUpdateMediaList({ QVariantMap { { "type", "TextNote" }, { "text", "my comment" } } });
    storedNote("KID");
    ASSERT_TRUE(tool()->savedb());
    dropOn(bare, { "selected text" }, {}, { { "draggingFromSelection", true } });
    EXPECT_EQ(diskNote("BARE"), nullptr) << "the highlight took its place";
    // The id of the new highlight isn't known in advance; it is found through HOLDS, whose link
    // has to point to it now. This also checks that the replacement took over the place in the
    // tree.
    const auto made = diskNote(diskNote("HOLDS")->mindlinks());
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->startpos().isEmpty()) << "a highlight of the selection, with its place on the page";
    EXPECT_EQ(made->notetitle(), "my title");
    EXPECT_EQ(made->mindlinks(), "KID");
    EXPECT_EQ(made->mindpos(), "5.000000,6.000000");
    EXPECT_EQ(commentTexts(*made), QStringList { "my comment" });
    // Checked before the second drop, so exactly one coaching call belongs to the replacement.
    EXPECT_EQ(dropHost.drags(), 1);

    // The selection is made afresh, so the second drop doesn't depend on what the first one left
    // of it.
    reader->pageSelection().setPDFSelection(&sel, true, false);
    const auto excerpt = storedNote("EXCERPT", { { "highlight_text", "an excerpt" } });
    ASSERT_TRUE(tool()->savedb());
    dropOn(excerpt, { "selected text" }, {}, { { "draggingFromSelection", true } });
    const auto joined = diskNote("EXCERPT");
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->notes().size(), 1);
    EXPECT_EQ(joined->notes().first().toMap().value("type"), "LinkNote") << "merged as a linked excerpt";
}

// Unlike the other tests, the drag info comes from real mime data by way of DragInfo::make, so the
// reading of the pasteboard is tested together with the drop.
TEST_F(DropTest, ABrowserDropThroughThePasteboardMakesOneRichComment)
{
    const QString file = QString::fromStdString(vltest::makeTempDir("drop")) + QStringLiteral("/shot.png");
    {
        // The inner block ends the life of the QFile, which closes it and writes its buffer out;
        // the picture is complete before a drop reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(vltest::pngOf(qRgb(7, 7, 7)));
    }
    struct Case
    {
        const char *why;
        QString html;
        QList<QUrl> urls;
    };
    const Case cases[] = {
        { "a data: picture inside the HTML",
            QStringLiteral("<p>pic <img src=\"%1\"></p>")
                .arg(vltest::dataUrlOf(vltest::pngOf(qRgb(9, 9, 9)))),
            {} },
        { "a picture file beside the HTML",
            QStringLiteral("<p>pic <img src=\"https://example.org/shot.png\"></p>"),
            { QUrl::fromLocalFile(file) } },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto target = storedNote(QStringLiteral("RICHT%1").arg(n++));
        // The mime data lives on the stack and is passed by address, so the drop is delivered
        // within the same iteration.
        QMimeData mime;
        mime.setHtml(c.html);
        mime.setData(ui::PasteboardTypes::kSourceUrlMime, "https://example.org/");
        mime.setUrls(c.urls);
        QVariantMap info = ui::DragInfo::make(&mime, { 1, 1 }, Qt::CopyAction, false);
        info.insert("note", QVariant::fromValue(target));
        deliver(info);
        const auto stored = diskNote(target->noteid());
        ASSERT_TRUE(stored) << "on disk when the drop is taken";
        ASSERT_EQ(stored->notes().size(), 1) << "one comment, no picture beside it";
        const QVariantMap rich = stored->notes().first().toMap();
        EXPECT_EQ(rich.value("type"), "HtmlNote");
        const QVariantList medialst = rich.value("medialst").toList();
        // In the second case the picture arrives twice, as an address in the HTML and as a local
        // file. One media entry, together with the single comment above, shows that the two were
        // matched up and not added separately.
        ASSERT_EQ(medialst.size(), 1);
        EXPECT_TRUE(rich.value("html").toString().contains(medialst.first().toMap().value("hash").toString()))
            << "the img became the picture's en-media";
        EXPECT_TRUE(stored->notetitle().isEmpty()) << "an archive with pictures comments even an empty note";
    }
}

} // namespace
