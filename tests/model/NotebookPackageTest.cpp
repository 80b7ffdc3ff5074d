/*
 * Exercises moving one notebook through a package file: plain and cloned export, import into a
 * live store that may already hold the notebook, refusal of bad packages and rollback after
 * injected failures. A test fills the live store, saves, exports or hand-builds a package, then
 * opens that file as a second store with side() and counts its records, or imports it and inspects
 * the live store. Saving comes before exporting in these tests. The replace alert, the fault
 * injector and the open observer are hooks the tests set to steer a run.
 */
#include "MovingTestSupport.h"

#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

using movingtest::at;
using movingtest::sqliteValue;

namespace {

// Used as the main book, the book file's key and the book settings' key, so the three records
// belong together. Thirty-two characters is the width of an MD5 written in hex.
const QString kBook = QString(32, 'b');

// Adds one shared data set to the moving fixture. Tests that need other shapes insert their own
// records instead of calling fillNotebook().
class NotebookPackages : public movingtest::MovingTest
{
protected:
    // Builds notebook T with two notes on a book, one note without a book, three media, one review
    // row and one last-synced row. The counts asserted by the tests that call it depend on exactly
    // these records, so adding one here changes their expected numbers.
    void fillNotebook()
    {
        insert("Topic",
            { { "topicid", "T" }, { "title", "Notebook" }, { "localbookmd5", kBook }, { "evernoteid", "ev" },
                { "author", "me" }, { "islink", true }, { "mindlinks", "N1|N2" } });
        insert("Book", { { "md5", kBook }, { "file", "b.pdf" } });
        insert("BookConfig", { { "md5", kBook } });
        // Media rows are found by the MD5 of their bytes, so the same text gives the key used in
        // media_list and the row made by media().
        const QString m1 = DataMD5Hex("one"), m2 = DataMD5Hex("two"), m3 = DataMD5Hex("three");
        media("one");
        media("two");
        media("three");
        note("N1", "T",
            { { "note_date", at(1) }, { "highlight_date", at(1) }, { "evernoteid", "en1" },
                { "media_list", m1 + "-" + m2 + "-" } });
        // The doubled dash makes an empty entry between the first and third keys. A scan that
        // stops there reads only "one" from N2, so "three" is never reached, while "one" is also
        // listed by N1 and must not be written twice.
        note("N2", "T",
            { { "note_date", at(2) }, { "highlight_date", at(2) }, { "media_list", m1 + "--" + m3 + "-" } });
        // An explicit null book identity makes this the one note that export leaves out and that a
        // replacing import must not delete.
        note("nobook", "T", { { "bookmd5", QVariant() } });
        insert("Activity",
            { { "time", at(3) }, { "noteid", "N1" }, { "topicid", "T" }, { "action", "SpacedRepetition" },
                { "visited", true } });
        insert("BookNoteSync", { { "noteid", "N1" }, { "topicid", "T" } });
        save();
    }
};

TEST_F(NotebookPackages, PlainExportHoldsOneNotebookAndEachMediaOnce)
{
    fillNotebook();
    // Both passes export the same live data to separate files, so the expected numbers differ only
    // where unlinking strips something: the last-synced row, the note-service ids and the
    // notebook's author and link marks.
    for (bool unlink : { false, true }) {
        SCOPED_TRACE(unlink ? "unlinked" : "plain");
        const QString file = path(unlink ? "u.vellorances" : "p.vellorances");
        ASSERT_TRUE(tool()->exportNotebook("T", file, unlink));
        // A package travels as a single file. SQLite's write-ahead mode is recorded in the
        // database and relies on side files, so the finished package has to be back in the
        // rollback-journal mode.
        EXPECT_EQ(sqliteValue(file, "PRAGMA journal_mode"), "delete");
        EXPECT_EQ(sqliteValue(file, "PRAGMA integrity_check"), "ok");
        auto pkg = side(file);
        EXPECT_EQ(count(*pkg.context, "Topic"), 1);
        EXPECT_EQ(count(*pkg.context, "BookNote"), 2) << "notes without a book stay behind";
        EXPECT_EQ(count(*pkg.context, "Media"), 2) << "shared media once; the scan stops at an empty entry";
        EXPECT_EQ(count(*pkg.context, "Media", "md5 = %@", { DataMD5Hex("three") }), 0);
        EXPECT_EQ(count(*pkg.context, "Book"), 0);
        EXPECT_EQ(count(*pkg.context, "BookConfig"), 1);
        EXPECT_EQ(count(*pkg.context, "Activity"), 1);
        EXPECT_EQ(count(*pkg.context, "BookNoteSync"), unlink ? 0 : 1);
        EXPECT_EQ(count(*pkg.context, "BookNote", "evernoteid != nil"), unlink ? 0 : 1);
        EXPECT_EQ(count(*pkg.context, "Topic", "author = nil and evernoteid = nil and islink = nil"),
            unlink ? 1 : 0);
    }
    // An unknown notebook must fail without leaving an empty file at the target path.
    EXPECT_FALSE(tool()->exportNotebook("no such notebook", path("none.vellorances"), false));
    EXPECT_FALSE(QFileInfo::exists(path("none.vellorances")));
}

// Links the notes in every way the export has to rewrite: child lists, note links inside comment
// text, merge links with their back reference, and the notebook's root list. With 150 notes, a
// link often names a note that comes later, so new ids must be known for the whole notebook and
// not just for notes already copied.
TEST_F(NotebookPackages, ClonedExportOfManyNotesKeepsEveryLink)
{
    insert("Topic",
        { { "topicid", "T" }, { "title", "Big" }, { "localbookmd5", kBook }, { "usn", 3 },
            { "forumid", "f" } });
    insert("Book", { { "md5", kBook }, { "file", "b.pdf" } });
    insert("BookConfig", { { "md5", kBook } });
    QStringList roots;
    const int kNotes = 150;
    for (int i = 0; i < kNotes; ++i) {
        const QString id = QStringLiteral("N%1").arg(i);
        QVariantList comments;
        // Each note but the first points back at its predecessor in text, which gives 149 text
        // links.
        if (i > 0)
            comments.append(QVariantMap { { "type", "TextNote" },
                { "text", QStringLiteral("see revuvivudivud://note/N%1").arg(i - 1) } });
        // Notes 0, 10, up to 140 carry a merge link to the following note, which is 15 links. N10
        // names N11, and the groupnoteid set below makes N11 name N10 in return.
        if (i % 10 == 0 && i + 1 < kNotes)
            comments.append(
                QVariantMap { { "type", "LinkNote" }, { "noteid", QStringLiteral("N%1").arg(i + 1) } });
        note(id, "T",
            { { "highlight_date", at(i) }, { "notes", comments.isEmpty() ? QVariant() : QVariant(comments) },
                { "mindlinks", i + 1 < kNotes ? QStringLiteral("N%1").arg(i + 1) : QString() },
                { "groupnoteid", i % 10 == 1 ? QVariant(QStringLiteral("N%1").arg(i - 1)) : QVariant() } });
        roots.append(id);
    }
    insert("Activity", { { "time", at(1) }, { "noteid", "N5" }, { "topicid", "T" } });
    insert("BookNoteSync", { { "noteid", "N1" }, { "topicid", "T" } });
    // The root list can be filled only once all ids exist. Every note is listed as a root although
    // most are also children, so the list has 150 entries to check.
    main()->fetchObjects(store::FetchRequest("Topic")).first()->setValue("mindlinks", roots.join('|'));
    save();

    const QString file = path("clone.vellorances");
    ASSERT_TRUE(tool()->exportNotebookCloned("T", file, "Copy"));
    auto pkg = side(file);
    const auto topics = pkg.context->fetchObjects(store::FetchRequest("Topic"));
    ASSERT_EQ(topics.size(), 1);
    const QString newTopic = topics.first()->value("topicid").toString();
    EXPECT_NE(newTopic, "T");
    EXPECT_EQ(topics.first()->value("title").toString(), "Copy");
    EXPECT_EQ(topics.first()->value("syncmode").toInt(), 1);
    EXPECT_FALSE(topics.first()->value("forumid").isValid());
    // Unlike the plain export, which carries only the book's settings, a clone also takes the main
    // book's record when the library has it.
    EXPECT_EQ(count(*pkg.context, "Book"), 1) << "the main book is in the library";
    EXPECT_EQ(count(*pkg.context, "BookNoteSync"), 0);

    QHash<QString, store::RecordPtr> byId;
    for (const auto &r : pkg.context->fetchObjects(store::FetchRequest("BookNote")))
        byId.insert(r->value("noteid").toString(), r);
    // The map is keyed by note id, so a full count also shows that no two copies were given the
    // same id.
    ASSERT_EQ(byId.size(), kNotes);
    EXPECT_FALSE(byId.contains("N0")) << "every note has a new id";
    const QStringList newRoots = topics.first()->value("mindlinks").toString().split('|');
    ASSERT_EQ(newRoots.size(), kNotes);
    for (const QString &id : newRoots)
        EXPECT_TRUE(byId.contains(id)) << "root list names copies";
    int textLinks = 0, mergeLinks = 0;
    for (const auto &copy : std::as_const(byId)) {
        EXPECT_EQ(copy->value("topicid").toString(), newTopic);
        const QString child = copy->value("mindlinks").toString();
        if (!child.isEmpty()) {
            EXPECT_TRUE(byId.contains(child)) << "child list names a copy";
        }
        for (const QVariant &item : copy->value("notes").toList()) {
            const QVariantMap m = item.toMap();
            if (m.value("type") == "TextNote") {
                // The id is whatever follows the fixed prefix, which works because the text
                // written above ends with the id.
                const QString target
                    = m.value("text").toString().mid(QStringLiteral("see revuvivudivud://note/").size());
                EXPECT_TRUE(byId.contains(target))
                    << "text link rewritten: " << qPrintable(m.value("text").toString());
                EXPECT_TRUE(copy->value("notes_text").toString().contains(target))
                    << "derived text follows the link";
                ++textLinks;
            } else {
                const QString target = m.value("noteid").toString();
                ASSERT_TRUE(byId.contains(target)) << "merge link rewritten";
                // Follows the merge link forwards and then back: the merged copy must name this
                // copy as its group. Rewriting only one of the two directions would fail here.
                EXPECT_EQ(
                    byId.value(target)->value("groupnoteid").toString(), copy->value("noteid").toString());
                ++mergeLinks;
            }
        }
    }
    // Without these totals the loop would also pass if the export had dropped the comments, since
    // there would be nothing left to check.
    EXPECT_EQ(textLinks, kNotes - 1);
    EXPECT_EQ(mergeLinks, 15);
    const auto rows = pkg.context->fetchObjects(store::FetchRequest("Activity"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(byId.contains(rows.first()->value("noteid").toString()));
    EXPECT_EQ(rows.first()->value("topicid").toString(), newTopic);
}

// The notebook's main book is one the library lacks, while an unrelated book and its settings are
// present. Neither may slip into the package as a substitute.
TEST_F(NotebookPackages, ClonedExportWithoutLibraryBookWritesNoBookRecords)
{
    insert("Topic", { { "topicid", "T" }, { "localbookmd5", QString(32, 'z') } });
    insert("Book", { { "md5", kBook } });
    insert("BookConfig", { { "md5", kBook } });
    note("N", "T");
    save();
    const QString file = path("nobook.vellorances");
    ASSERT_TRUE(tool()->exportNotebookCloned("T", file, QString()));
    auto pkg = side(file);
    EXPECT_EQ(count(*pkg.context, "Book"), 0);
    EXPECT_EQ(count(*pkg.context, "BookConfig"), 0);
}

// Exports first and then changes the live side, so package and store disagree in each direction:
// N1 is newer live, N2 is older live, and one note exists only live.
TEST_F(NotebookPackages, ImportReplaceMergeAndCancel)
{
    fillNotebook();
    const QString file = path("p.vellorances");
    ASSERT_TRUE(tool()->exportNotebook("T", file, false));
    // The live side moves on after the export.
    liveNote("N1")->setValue("note_date", at(9));
    liveNote("N1")->setValue("notetitle", "live newer");
    liveNote("N2")->setValue("note_date", at(0));
    liveNote("N2")->setValue("notetitle", "live older");
    note("live-only", "T", { { "note_date", at(1) } });
    save();

    // One answer to the replace question and the state it must leave behind.
    struct Case
    {
        int button;
        bool expectTopic;
        // Null stands for the package's own copy, which was exported before any title was set and
        // so has none.
        const char *n1;
        qint64 liveOnly;
        const char *why;
    };
    // The order matters because the passes share one live store. Cancelling leaves it untouched
    // for merging, and merging keeps the newer N1 and the live-only note, which replacing then
    // removes. Replacing first would destroy what the other two rows expect.
    const Case kCases[] = {
        { 2, false, "live newer", 1, "CancelButton changes nothing and hands nil" },
        { 1, true, "live newer", 1, "Merge keeps strictly newer live notes and live-only notes" },
        { 0, true, nullptr, 0, "ReplaceButton deletes the live notes first" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        int asked = 0;
        // Set again on every pass because the handler refers to that pass's case and counter.
        // Index 0 is the button in the alert's cancel position, here labelled ReplaceButton, and
        // the other buttons follow from 1, so the button labelled CancelButton is 2.
        CvModelTool::setReplaceAlert([&](const QString &title, const QString &, const QString &cancel,
                                         const QStringList &others, std::function<void(int)> tapped) {
            ++asked;
            EXPECT_EQ(title, "ReplaceWarningTitle");
            EXPECT_EQ(cancel, "ReplaceButton");
            EXPECT_EQ(others, (QStringList { "Merge", "CancelButton" }));
            tapped(c.button);
        });
        bool called = false;
        std::shared_ptr<CvTopic> received;
        // When the notebook already exists, this overload returns nothing whatever the answer is.
        // The outcome arrives through the callback, which is also called, with a null topic, after
        // cancelling.
        EXPECT_FALSE(tool()->importNotebookFromStorePath(file, [&](std::shared_ptr<CvTopic> t) {
            called = true;
            received = t;
        }));
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(called);
        EXPECT_EQ(bool(received), c.expectTopic);
        EXPECT_EQ(count("BookNote", "noteid = %@", { "live-only" }), c.liveOnly);
        if (c.n1)
            EXPECT_EQ(liveNote("N1")->value("notetitle").toString(), c.n1);
        else
            EXPECT_FALSE(liveNote("N1")->value("notetitle").isValid()) << "the package's copy";
        // The package never held this note, so deleting it during a replace would lose it for
        // good.
        EXPECT_EQ(count("BookNote", "noteid = %@", { "nobook" }), 1)
            << "notes without a book are never replaced";
        EXPECT_EQ(count("Activity"), 1) << "no duplicate review rows";
        EXPECT_EQ(count("Topic"), 1);
        EXPECT_EQ(integrity(), "ok");
    }
    EXPECT_FALSE(liveNote("N2")->value("notetitle").isValid()) << "an older live note gives way";
}

// Note ids are unique across the whole store, not per notebook. Package note Y meets a live Y of
// another notebook, so it needs a new id, and each reference to it inside the package has to
// follow.
TEST_F(NotebookPackages, ForeignNoteIdsAreRenamedNotOverwritten)
{
    const QString file = path("foreign.vellorances");
    {
        // The package is written by hand in its own scope, so this handle is gone before the
        // import opens the file.
        auto pkg = side(file);
        pkg.add("Topic", { { "topicid", "P" }, { "mindlinks", "X|Y" } });
        pkg.add("BookNote",
            { { "noteid", "X" }, { "topicid", "P" }, { "bookmd5", kBook }, { "note_date", at(9) },
                { "mindlinks", "Y" },
                { "notes",
                    QVariantList { QVariantMap {
                        { "type", "TextNote" }, { "text", "go revuvivudivud://note/Y" } } } } });
        // This Y is dated later than the live one. The newer-note rule of merging must not apply,
        // because the live note belongs to a different notebook.
        pkg.add("BookNote",
            { { "noteid", "Y" }, { "topicid", "P" }, { "bookmd5", kBook }, { "note_date", at(9) } });
        pkg.add("Activity", { { "time", at(2) }, { "noteid", "Y" }, { "topicid", "P" } });
        // The key is the MD5 of other bytes than those stored, so the row claims content it does
        // not have.
        pkg.add("Media", { { "md5", DataMD5Hex("real bytes") }, { "data", QByteArray("forged bytes") } });
        pkg.save();
    }
    insert("Topic", { { "topicid", "Other" } });
    note("Y", "Other", { { "note_date", at(1) }, { "notetitle", "mine" } });
    save();
    auto topic = tool()->importNotebookFromStorePath(file);
    ASSERT_TRUE(topic);
    EXPECT_EQ(liveNote("Y")->value("topicid").toString(), "Other") << "the other notebook keeps its note";
    EXPECT_EQ(liveNote("Y")->value("notetitle").toString(), "mine");
    // X had no clash and keeps its id, so excluding it leaves just the renamed note.
    const auto imported = main()->fetchObjects(
        store::FetchRequest("BookNote", store::Predicate::format("topicid = %@ and noteid != %@", "P", "X")));
    ASSERT_EQ(imported.size(), 1);
    const QString renamed = imported.first()->value("noteid").toString();
    EXPECT_NE(renamed, "Y");
    EXPECT_EQ(topic->value("mindlinks").toString(), "X|" + renamed);
    EXPECT_EQ(liveNote("X")->value("mindlinks").toString(), renamed);
    EXPECT_EQ(liveNote("X")->value("notes").toList().value(0).toMap().value("text").toString(),
        "go revuvivudivud://note/" + renamed);
    EXPECT_EQ(count("Activity", "noteid = %@", { renamed }), 1);
    EXPECT_EQ(count("Media"), 0) << "media whose bytes do not match their key are refused";
}

TEST_F(NotebookPackages, BadPackagesAreRefused)
{
    fillNotebook();
    const QString good = path("good.vellorances");
    ASSERT_TRUE(tool()->exportNotebook("T", good, false));
    QStringList files = badFiles(good);
    {
        // A well-formed store with a note but no notebook record, which gives the import nothing
        // to attach the note to.
        auto empty = side(path("notopic.vellorances"));
        empty.add("BookNote", { { "noteid", "lonely" }, { "topicid", "Q" }, { "bookmd5", kBook } });
        empty.save();
    }
    files << path("notopic.vellorances");
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        bool called = false;
        // Both overloads are tried, since the one with a callback could otherwise report a refusal
        // as if it were a cancelled import.
        EXPECT_FALSE(tool()->importNotebookFromStorePath(file));
        EXPECT_FALSE(
            tool()->importNotebookFromStorePath(file, [&](std::shared_ptr<CvTopic>) { called = true; }));
        EXPECT_FALSE(called) << "refused packages never call back";
    }
    // The three are N1, N2 and the note without a book, just as fillNotebook() made them.
    EXPECT_EQ(count("BookNote"), 3);
    EXPECT_EQ(count("BookNote", "noteid = %@", { "lonely" }), 0);
    EXPECT_EQ(integrity(), "ok");
}

// Makes one database statement fail at a chosen point and checks that nothing of the import
// remains, whether the failure comes early, midway, while deleting or at the commit.
TEST_F(NotebookPackages, FailedImportLeavesTheLiveStoreAsItWas)
{
    fillNotebook();
    const QString file = path("p.vellorances");
    ASSERT_TRUE(tool()->exportNotebook("T", file, false));
    // Removing the live media gives the import rows to insert, and the changed title on N2 makes a
    // half-finished replacement visible in the snapshot.
    for (const auto &m : main()->fetchObjects(store::FetchRequest("Media")))
        main()->deleteObject(m);
    for (const auto &n :
        main()->fetchObjects(store::FetchRequest("BookNote", store::Predicate::format("noteid = %@", "N2"))))
        n->setValue("notetitle", "before");
    save();
    // Flattens each row into one line such as "Topic|author=me|..." and sorts the lines, so two
    // snapshots compare equal regardless of the order in which rows are fetched.
    const auto snapshot = [&] {
        QStringList out;
        for (const char *entity :
            { "Topic", "BookNote", "Media", "Activity", "BookNoteSync", "BookConfig" }) {
            store::FetchRequest r(entity);
            r.setResultType(store::FetchRequest::ResultType::Dictionaries);
            for (const auto &row : main()->fetchDictionaries(r)) {
                QStringList keys = row.keys();
                QString line = entity;
                for (const QString &k : keys)
                    line += "|" + k + "=" + row.value(k).toString();
                out.append(line);
            }
        }
        out.sort();
        return out;
    };
    const QStringList before = snapshot();
    // The import fails at the k-th statement of the given kind. The fourth INSERT is there so that
    // earlier rows have already been written and must be rolled back.
    const struct
    {
        const char *kind;
        int k;
        const char *why;
    } kCases[] = {
        { "INSERT", 1, "the first row written fails" },
        { "INSERT", 4, "a later row fails after others went out" },
        { "DELETE", 1, "replacing the old notebook fails" },
        { "COMMIT", 1, "the commit fails" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        main()->coordinator()->setFaultInjector(movingtest::failAt(c.k, c.kind));
        EXPECT_FALSE(tool()->importNotebookFromStorePath(file, true));
        // The injector goes before anything else runs, so only the import can hit it. The reset
        // then lets the snapshot read what the store holds instead of records left in memory.
        main()->coordinator()->setFaultInjector(nullptr);
        main()->reset();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(integrity(), "ok");
    }
    // The same import succeeds once no fault is set, so the failures above came from the injector.
    // It brings back the two media the package carries.
    EXPECT_TRUE(tool()->importNotebookFromStorePath(file, true));
    EXPECT_EQ(count("Media"), 2);
}

TEST_F(NotebookPackages, FailedExportRemovesThePartialFile)
{
    fillNotebook();
    for (bool cloned : { false, true }) {
        SCOPED_TRACE(cloned ? "cloned" : "plain");
        const QString file = path(cloned ? "c.vellorances" : "p.vellorances");
        // The package has its own coordinator, created inside the export, so the fault can only be
        // planted through this observer when the package is opened.
        NotebookPackage::setOpenObserverForTesting(
            [](store::StoreCoordinator &c) { c.setFaultInjector(movingtest::failAt(1, "COMMIT")); });
        EXPECT_FALSE(cloned ? tool()->exportNotebookCloned("T", file, QString())
                            : tool()->exportNotebook("T", file, false));
        EXPECT_FALSE(QFileInfo::exists(file));
        // The observer is static and would otherwise make later exports fail too.
        NotebookPackage::setOpenObserverForTesting(nullptr);
    }
}

} // namespace

// A media key written in upper case by another program names the same bytes: it is taken, stored
// under the lower-case key the media store looks up, and the picture is found.
TEST_F(NotebookPackages, UpperCaseMediaKeyIsStoredInLowerCaseAndFound)
{
    const QByteArray png = vltest::solidPng(QSize(3, 2), Qt::red);
    ASSERT_FALSE(png.isEmpty());
    const QString key = DataMD5Hex(png);
    const QString upper = key.toUpper();
    // A digest made only of digits would look the same in both cases and the test would prove
    // nothing.
    ASSERT_NE(upper, key);

    struct Case
    {
        const char *file;
        bool backup;
        const char *why;
    };
    const Case kCases[] = {
        { "upper.vellorances", false, "a notebook package" },
        { "upper.vellorabackup", true, "a backup restored" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // Clears the media left by the previous pass, which would otherwise satisfy the checks
        // without the second route storing anything.
        for (const auto &m : main()->fetchObjects(store::FetchRequest("Media")))
            main()->deleteObject(m);
        save();
        const QString file = path(c.file);
        {
            auto pkg = side(file);
            pkg.add("Topic", { { "topicid", "P" } });
            pkg.add("BookNote",
                { { "noteid", "X" }, { "topicid", "P" }, { "bookmd5", kBook },
                    { "media_list", upper + "-" } });
            pkg.add("Media", { { "md5", upper }, { "data", png } });
            pkg.save();
        }
        if (c.backup)
            ASSERT_TRUE(tool()->restoreFromNoteDBFile(file, nullptr));
        else
            ASSERT_TRUE(tool()->importNotebookFromStorePath(file));
        EXPECT_EQ(count("Media", "md5 = %@", { key }), 1);
        EXPECT_EQ(count("Media", "md5 = %@", { upper }), 0);
        EXPECT_EQ(tool()->getImageFromHash(key).size(), QSize(3, 2)) << "the picture renders";
    }
}
