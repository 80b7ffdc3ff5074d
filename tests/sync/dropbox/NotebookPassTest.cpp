// One notebook's pass between two stores over one synced folder: notes taken, merged, deleted and
// revived; the waits for a folder that is not yet consistent; the record; media.
#include "sync/dropbox/TwoStores.h"

#include "base/MD5Additions.h"
#include "model/CvBook.h"
#include "model/CvMedia.h"
#include "support/LaggingFolderCopier.h"
#include "sync/dropbox/NoteFileSync.h"

#include <QDir>
#include <QDirIterator>

using vltest::TwoStores;

// Both sides work on one folder, so a change crosses in two passes: the side that made it writes,
// then the other takes. pass() returns how many notes were taken as the folder had them, so the
// writer's first pass gives 0, the reader's gives 2, and a merge adds nothing.
TEST_F(TwoStores, NotesChangedOnOneSideAreTakenAndChangesOnBothAreMerged)
{
    a->notebook("T1");
    a->note("N1", "T1", "first words");
    a->note("N2", "T1", "second words");
    EXPECT_EQ(a->pass("T1"), 0) << "uploads are not counted";
    settle();
    EXPECT_EQ(b->pass("T1"), 2) << "a notebook only in the folder comes with its notes";
    EXPECT_EQ(b->text("N1"), "first words");
    EXPECT_EQ(b->use().getTopicFromId("T1")->title(), "Notebook");

    // Changed only on A: taken by B and counted.
    a->edit("N1", attr::kHighlightText, "changed on a");
    a->pass("T1");
    settle();
    EXPECT_EQ(b->pass("T1"), 1);
    EXPECT_EQ(b->text("N1"), "changed on a");

    // Changed on both, different attributes: merged, written back, not counted.
    a->edit("N2", attr::kNotetitle, "title from a");
    // A's title is in the folder before B edits, and B does not pass until after its edit. B then
    // finds both a changed file and a changed note, which forces a merge where a plain take would
    // lose its text.
    a->pass("T1");
    b->edit("N2", attr::kHighlightText, "text from b");
    settle();
    EXPECT_EQ(b->pass("T1"), 0);
    EXPECT_EQ(b->text("N2", attr::kNotetitle), "title from a");
    EXPECT_EQ(b->text("N2"), "text from b");
    settle();
    a->pass("T1");
    EXPECT_EQ(a->text("N2"), "text from b") << "the merged note was written back";
    // The stored hash must match one computed anew from the table beside it. A status where the
    // two disagree makes the reading side wait, as the lagging folder test shows.
    EXPECT_EQ(a->status("T1").value("noteshash").toString(),
        dropbox::SyncFiles::notesHash(a->status("T1").value("notesTable").toMap()));
}

// A deleted note keeps its entry in the notes table with deleted set, while its file and its
// last-synced copy go. B acts on that entry. A note made again under the same id must clear the
// mark, not be deleted by it a second time.
TEST_F(TwoStores, ADeletionTravelsAsAMarkAndARevivedNoteLosesIt)
{
    a->notebook("T1");
    a->note("N1", "T1", "kept");
    a->note("N2", "T1", "deleted");
    a->edit("N1", attr::kMindlinks, "N2");
    a->pass("T1");
    settle();
    b->pass("T1");
    ASSERT_EQ(b->text("N2"), "deleted");

    // EditCommit::save takes no store, so in these tests use() of the side being edited comes
    // before each direct edit and its save. Keep that order when adding another.
    CvModelTool &tool = a->use();
    tool.managedObjectContext()->deleteObject(tool.getNoteFromId("N2"));
    ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    a->pass("T1");
    const QVariantMap entry = a->entry("T1", "N2");
    EXPECT_TRUE(entry.value("deleted").toBool());
    EXPECT_FALSE(entry.contains("filehash"));
    EXPECT_GT(a->status("T1").value("delusn").toLongLong(), 0) << "delusn stamped";
    EXPECT_FALSE(QFile::exists(a->notebookFolder("T1") + "/N2.vellorance.opf"));
    EXPECT_FALSE(a->use().getNoteSyncFromId("N2")) << "the last-synced copy goes with it";

    settle();
    b->pass("T1");
    EXPECT_EQ(b->text("N2"), "<none>");
    EXPECT_FALSE(b->use().getNoteSyncFromId("N2"));
    EXPECT_EQ(b->text("N1", attr::kMindlinks), "") << "the id leaves every child list";

    // The note comes back on B (restored without a last-synced copy): alive again everywhere.
    b->note("N2", "T1", "revived");
    settle();
    b->pass("T1");
    EXPECT_FALSE(b->entry("T1", "N2").value("deleted").toBool());
    settle();
    a->pass("T1");
    EXPECT_EQ(a->text("N2"), "revived");
}

// Each round first brings both sides to the same state, then changes N0 and adds N1 on A, and lets
// B see only part of that. From its first look at the spoiled folder B passes at 0 s, 10 s and 16
// s: the first two must leave N0 alone, the third is past the limit.
TEST_F(TwoStores, AFolderThatIsNotYetConsistentIsWaitedForFifteenSeconds)
{
    // Two separate folders joined by a copier, unlike the single folder of the other tests, let a
    // round decide which files B can see yet.
    const QString folderA = QString::fromStdString(vltest::makeTempDir("lagA"));
    const QString folderB = QString::fromStdString(vltest::makeTempDir("lagB"));
    using Copier = vltest::LaggingFolderCopier;
    const auto isNote = [](const char *id) {
        return [id](const QString &rel) { return rel.endsWith(QString(id) + ".vellorance.opf"); };
    };
    const struct
    {
        const char *why;
        // What the client brought (and spoiled) before B's pass; `b` is B's notebook folder.
        std::function<void(Copier &copier, const QString &b)> bring;
        // A missing file or a wrong notes hash holds back the whole notebook, so even N0's
        // complete change stays out and the count is 0. With N0 half copied only N0 waits: N1 is
        // whole and is taken, which gives 1.
        qint64 takenMeanwhile; // notes that need no wait (a single note waits alone)
    } kCases[] = {
        { "a listed note file is missing",
            [&](Copier &copier, const QString &) {
                copier.copy(Copier::Order::Reversed, Copier::Pieces::Whole,
                    [&](const QString &rel) { return !isNote("N1")(rel); });
            },
            0 },
        { "the notes hash disagrees with the table (another computer between its files and its status)",
            [&](Copier &copier, const QString &b) {
                copier.copy();
                QFile status(b + "/" + dropbox::SyncFiles::kStatusFile);
                // Read and rewritten through one handle: resize(0) drops the old text and takes
                // the position back to the start, so nothing of the old status is left behind the
                // new one.
                ASSERT_TRUE(status.open(QIODevice::ReadWrite));
                QVariantMap object = *dropbox::SyncFiles::parseObject(status.readAll());
                object.insert("noteshash", dropbox::SyncFiles::fileHash("another table"));
                status.resize(0);
                status.write(dropbox::SyncFiles::compactJson(object));
            },
            0 },
        { "a note file's bytes disagree with its filehash (half copied)",
            [&](Copier &copier, const QString &) {
                // Everything but N0 arrives whole, the status included, so the status already
                // lists the filehash of N0's new bytes when half a file lands.
                copier.copy(Copier::Order::Reversed, Copier::Pieces::Whole,
                    [&](const QString &rel) { return !isNote("N0")(rel); });
                copier.copy(Copier::Order::Reversed, Copier::Pieces::Halves, isNote("N0"));
            },
            1 },
    };
    int round = 0;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const QString topic = QString("T%1").arg(++round);
        vltest::SyncSide sa("la" + topic, folderA);
        vltest::SyncSide sb("lb" + topic, folderB);
        vltest::LaggingFolderCopier aToB(sa.folder->rootPath(), sb.folder->rootPath());
        sa.notebook(topic);
        sa.note("N0", topic, "zero");
        sa.pass(topic);
        aToB.copy();
        settle();
        sb.pass(topic);
        ASSERT_EQ(sb.text("N0"), "zero");

        sa.note("N1", topic, "one");
        sa.edit("N0", attr::kHighlightText, "zero again");
        sa.pass(topic);
        c.bring(aToB, sb.notebookFolder(topic));
        settle();
        sb.asked = 0;
        EXPECT_EQ(sb.pass(topic), c.takenMeanwhile);
        EXPECT_GT(sb.asked, 0) << "another pass is asked for";
        EXPECT_TRUE(sb.state.dirtySyncSet.contains(topic));
        EXPECT_EQ(sb.text("N0"), "zero") << "nothing inconsistent is taken";

        fnd::Clock::advance(10000);
        sb.pass(topic);
        EXPECT_EQ(sb.text("N0"), "zero") << "still within 15 s";
        // The folder is made whole before the clock passes the limit: 10 s and 6 s make 16 s, and
        // the pass then finds complete files to take.
        aToB.finishHalves();
        aToB.copy();
        fnd::Clock::advance(6000);
        sb.pass(topic); // the wait is over: what the folder holds now is taken
        settle();
        sb.pass(topic);
        EXPECT_EQ(sb.text("N1"), "one");
        EXPECT_EQ(sb.text("N0"), "zero again");
        EXPECT_FALSE(sb.state.dirtySyncSet.contains(topic)) << "complete once the folder agrees";
    }
}

// Covers the notebook's own record and the book's link to it. Unlike notes, a record changed on
// both sides is not merged: the side that passes second keeps its title and writes it over the
// folder's copy, and the first side takes that at its next pass.
TEST_F(TwoStores, ANotebookFromTheFolderHidesItsBooksEmptyNotebooksAndTheLocalRecordWins)
{
    b->notebook("EMPTY", "Notes of the book");
    {
        CvModelTool &tool = b->use();
        auto book = tool.managedObjectContext()->insertNewObject(entity::kBook);
        book->setValue(attr::kMd5, vltest::kBook);
        book->setValue(attr::kCurrenttopicid, "EMPTY");
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }
    a->notebook("T1", "Shared notebook");
    a->note("N1", "T1", "words");
    a->pass("T1");
    settle();
    b->pass("T1");
    EXPECT_TRUE(b->use().getTopicFromId("EMPTY")->value(attr::kHistorydate).isValid())
        << "the book's empty notebook gives way";
    EXPECT_FALSE(b->use().getTopicFromId("T1")->value(attr::kHistorydate).isValid());
    EXPECT_EQ(b->use().getBookFromMd5(vltest::kBook)->string(attr::kCurrenttopicid), "T1")
        << "the book opens in the notebook that came";

    // The record changed on both sides: the local one overwrites the folder's copy.
    auto ta = a->use().getTopicFromId("T1");
    ta->setTitle("title from a");
    ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    a->pass("T1");
    auto tb = b->use().getTopicFromId("T1");
    tb->setTitle("title from b");
    ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    settle();
    b->pass("T1");
    EXPECT_EQ(b->use().getTopicFromId("T1")->title(), "title from b");
    settle();
    a->pass("T1");
    EXPECT_EQ(a->use().getTopicFromId("T1")->title(), "title from b") << "a took the record b wrote";
}

// A media file is named by the hex MD5 of its bytes, so two notes that refer to the same picture
// share one file in the folder, and the receiving store finds it under the same key.
TEST_F(TwoStores, MediaTravelOnceByTheirKey)
{
    const QByteArray picture("picture bytes");
    const QString key = DataMD5Hex(picture);
    a->notebook("T1");
    a->note("N1", "T1", "one");
    a->note("N2", "T1", "two");
    CvModelTool &tool = a->use();
    tool.setMedia(picture, key);
    for (const char *id : { "N1", "N2" })
        tool.getNoteFromId(id)->setValue(attr::kHighlightPic, QVariantMap { { "paint", key } });
    ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    a->pass("T1");
    EXPECT_TRUE(QFile::exists(a->notebookFolder("T1") + "/" + key + ".media.opf"));
    settle();
    b->pass("T1");
    ASSERT_TRUE(b->use().hasMedia(key));
    EXPECT_EQ(b->use().getMediaObjectFromHash(key)->data(), picture);

    // Present on both sides: nothing is copied and the notebook's usn is not raised.
    dropbox::NoteFileSync sync(*b->folder, b->state, b->use());
    bool wrote = false;
    EXPECT_EQ(sync.syncMedia(key, "T1", b->notebookFolder("T1"), wrote), 0);
    EXPECT_FALSE(wrote);
}

// dirtyNoteLst gathers the ids of notes whose cached selection has to go. A changed start position
// puts a note there, even when the size stays 20, 20 and just the origin moves; a changed title
// does not.
TEST_F(TwoStores, AMovedPassageDropsItsCachedSelection)
{
    a->notebook("T1");
    a->note("N1", "T1", "one");
    a->edit("N1", attr::kStartpos, "{{10, 10}, {20, 20}}");
    a->pass("T1");
    settle();
    b->pass("T1");
    b->state.dirtyNoteLst.clear();
    a->edit("N1", attr::kNotetitle, "only the title");
    a->pass("T1");
    settle();
    b->pass("T1");
    EXPECT_TRUE(b->state.dirtyNoteLst.isEmpty()) << "a new title alone keeps the selection";
    a->edit("N1", attr::kStartpos, "{{30, 30}, {20, 20}}");
    a->pass("T1");
    settle();
    b->pass("T1");
    EXPECT_EQ(b->state.dirtyNoteLst, QStringList { "N1" });
}

// The steps build on each other: B's unsent words from the first step must outlast the next ones,
// and the good status is put back because an unreadable one keeps the notebook from syncing at
// all.
TEST_F(TwoStores, BadInputLosesNothing)
{
    a->notebook("T1");
    a->note("N1", "T1", "one");
    a->pass("T1");
    settle();
    b->pass("T1");
    const QString folder = a->notebookFolder("T1");
    const auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const QString statusPath = folder + "/" + dropbox::SyncFiles::kStatusFile;
    const QByteArray goodStatus = bytesOf(statusPath);

    // A status that does not parse: never written over; nothing taken or deleted.
    b->edit("N1", attr::kHighlightText, "b's words");
    put(statusPath, "{\"usn\": 12, \"notesTable\": ");
    settle();
    b->pass("T1");
    EXPECT_EQ(bytesOf(statusPath), QByteArray("{\"usn\": 12, \"notesTable\": "));
    EXPECT_EQ(b->text("N1"), "b's words");
    put(statusPath, goodStatus);

    // A note file holding another note's archive stays in place; the note is not touched.
    a->note("N2", "T1", "two");
    a->pass("T1");
    // N2's archive is whole and readable; just the name it is stored under is wrong. Under N1's
    // name it faces an existing note, under N3's an id that no note here has.
    const QByteArray n2 = bytesOf(folder + "/N2.vellorance.opf");
    put(folder + "/N1.vellorance.opf", n2);
    const QString wrongTopic = folder + "/N3.vellorance.opf";
    put(wrongTopic, n2);
    settle();
    b->pass("T1");
    EXPECT_EQ(bytesOf(folder + "/N1.vellorance.opf"), n2);
    EXPECT_EQ(b->text("N1"), "b's words");
    EXPECT_EQ(b->text("N3"), "<none>") << "an archive naming N2 makes no note N3";
    EXPECT_TRUE(QFile::exists(wrongTopic));

    // An archive of this notebook's note put in another notebook's folder makes no note there.
    a->notebook("T2");
    a->note("M1", "T2", "other");
    a->pass("T2");
    put(a->notebookFolder("T2") + "/N2.vellorance.opf", n2);
    settle();
    b->pass("T2");
    EXPECT_EQ(b->use().getNoteFromId("N2")->topicid(), "T1") << "the note stays in its notebook";
    EXPECT_TRUE(QFile::exists(a->notebookFolder("T2") + "/N2.vellorance.opf"));

    // A status entry whose name leaves the folder: nothing is written or removed for it.
    QVariantMap statusObject = *dropbox::SyncFiles::parseObject(bytesOf(statusPath));
    QVariantMap table = statusObject.value("notesTable").toMap();
    table.insert("../x", QVariantMap { { "noteid", "../x" }, { "filehash", "AAAA" } });
    table.insert("../y", QVariantMap { { "noteid", "../y" }, { "deleted", true } });
    statusObject.insert("notesTable", table);
    // The hash is computed again for the changed table. Left as it was, the mismatch alone would
    // make the pass wait, and the two entries would not be reached.
    statusObject.insert("noteshash", dropbox::SyncFiles::notesHash(table));
    put(statusPath, dropbox::SyncFiles::compactJson(statusObject));
    put(a->folder->rootPath() + "/y.vellorance.opf", "outside");
    settle();
    b->pass("T1");
    // 16 s is past the 15 s limit. The entry for ../x names a file that does not exist, so what a
    // pass does once the wait is over has to be checked as well.
    fnd::Clock::advance(16000);
    b->pass("T1");
    EXPECT_FALSE(QFile::exists(a->folder->rootPath() + "/x.vellorance.opf"));
    EXPECT_TRUE(QFile::exists(a->folder->rootPath() + "/y.vellorance.opf"));

    // Media whose bytes are not their key, and names that would leave the folder.
    const QString fakeKey = DataMD5Hex("the real bytes");
    put(folder + "/" + fakeKey + ".media.opf", "other bytes");
    a->edit("N2", attr::kRecognizeMedia, fakeKey);
    a->edit("N1", attr::kHighlightPic, QVariantMap { { "paint", "../x" } });
    a->pass("T1");
    settle();
    b->pass("T1");
    EXPECT_FALSE(b->use().hasMedia(fakeKey));
    EXPECT_FALSE(QFile::exists(a->folder->rootPath() + "/x.media.opf"));
    EXPECT_FALSE(QFile::exists(m_shared + "/x.media.opf"));
}

// The folder goes after both sides have synced and while B holds an unsent edit. The pass must end
// with PassAbort and not read the missing folder as a notebook without notes. Nothing may create
// the path again either, as that would look like an empty synced folder.
TEST_F(TwoStores, AFolderThatVanishesMidPassLeavesTheStoreAsItWas)
{
    a->notebook("T1");
    a->note("N1", "T1", "one");
    a->pass("T1");
    settle();
    b->pass("T1");
    b->edit("N1", attr::kHighlightText, "edited on b");
    QDir(m_shared).removeRecursively();
    b->use();
    EXPECT_THROW(b->library().syncAllNotebooks(), dropbox::PassAbort);
    EXPECT_EQ(b->text("N1"), "edited on b");
    EXPECT_FALSE(QDir(m_shared).exists()) << "nothing made in a folder that went away";
}
