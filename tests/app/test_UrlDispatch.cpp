// Our URLs in-process: the forms the dispatch knows (case of the prefix and the first component,
// the id as given, bad input ignored), what a note and a notebook post, a URL that arrives while
// the application starts, and the database hand-over to the successor. Time is the fake clock's.
#include "LaunchedApp.h"
#include "app/AppUrl.h"
#include "app/DatabaseMigration.h"
#include "model/CvBookNote.h"
#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using launchedapp::Bus;
using launchedapp::kWaitMs;

// The posts these tests watch: those that open a note or a notebook, and the pair around the wait
// display.
const QStringList kDispatchPosts
    = { "OpenBookDigestView", "FocusNoteInDigestView", "ChangeCurrentTopic", "WaitHUD", "StopWaitHUD" };

// The store holds a notebook with a main book, one without and a note.
class UrlFixture : public launchedapp::Fixture
{
protected:
    // Only T-book has a main book, so the two notebooks show the post with and without bookmd5.
    // N-1 belongs to T-book, which is the topicid its post must carry. Everything is saved before
    // a test sends its first URL.
    void SetUp() override
    {
        launchedapp::Fixture::SetUp();
        insert("Topic", { { "topicid", "T-book" }, { "localbookmd5", "0123456789abcdef0123456789abcdef" } });
        insert("Topic", { { "topicid", "T-bare" } });
        insert("BookNote", { { "noteid", "N-1" }, { "topicid", "T-book" } });
        context().save();
    }
};

} // namespace

// Covers parsing alone, with no application and no store. A refused URL gives the kind None with
// an empty id, and the migration form has an empty id too, whatever follows its command.
TEST(AppUrl, FormsAreComparedWithoutCaseAndTheIdIsKeptAsGiven)
{
    using K = AppUrl::Kind;
    struct Case
    {
        const char *url;
        K kind;
        const char *id;
        const char *why;
    };
    const Case cases[] = {
        { "revuvivudivud://note/N-1", K::Note, "N-1", "the note form" },
        { "REVUVIVUDIVUD://NOTE/aB-1", K::Note, "aB-1", "capitals up to the id; the id is not changed" },
        { "revuvivudivud://note/N-1/3", K::Note, "N-1", "an index after the id is ignored" },
        { "revuvivudivud://NoteBook/T-1", K::Notebook, "T-1", "the notebook form, any case" },
        { "revuvivudivud://note/", K::None, "", "a note form without an id does nothing" },
        { "revuvivudivud://note", K::None, "", "fewer than two components" },
        { "revuvivudivud://", K::None, "", "the prefix alone" },
        { "revuvivudivud://notecopy/N-1", K::None, "", "pasteboard forms are not dispatched" },
        { "revuvivudivud://comment/N-1/0", K::None, "", "nor the comment picture form" },
        { "revuvivudivud:note/N-1", K::None, "", "another form of the scheme" },
        { "https://note/N-1", K::None, "", "another scheme" },
        { " revuvivudivud://note/N-1", K::None, "", "the prefix must start the text" },
        { "revuvivudivudmigrate://migrate_database/0", K::MigrateDatabase, "", "the migration form" },
        { "REVUVIVUDIVUDMIGRATE://Migrate_Database/x/y", K::MigrateDatabase, "",
            "any case, more components" },
        { "revuvivudivudmigrate://migrate_database", K::None, "", "migration needs a second component" },
        { "revuvivudivudmigrate://other/0", K::None, "", "another migration command" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const AppUrl url = AppUrl::parse(QString::fromUtf8(c.url));
        EXPECT_EQ(url.kind(), c.kind);
        EXPECT_EQ(url.id(), QString::fromUtf8(c.id));
    }
    // The scheme test ignores case as well, accepts both schemes and must match the whole scheme:
    // one letter more is another scheme, and a file path that merely contains the text is none.
    EXPECT_TRUE(AppUrl::isOurScheme("REVUVIVUDIVUD://note/x"));
    EXPECT_TRUE(AppUrl::isOurScheme("revuvivudivudmigrate://migrate_database/0"));
    EXPECT_FALSE(AppUrl::isOurScheme("revuvivudivudx://note/x"));
    EXPECT_FALSE(AppUrl::isOurScheme("/home/u/revuvivudivud:note"));
}

// Runs each URL against the store with the interface already up, so the start-up delay plays no
// part and the first post is due at once.
TEST_F(UrlFixture, NotesAndNotebooksPostWhatOpensThemAndUnknownIdsPostNothing)
{
    waitForTouchLaunch();
    struct Case
    {
        const char *url;
        // An empty list means that the URL must have no effect at all.
        QStringList posted; // within the first second
        QVariantMap first; // the first post's user info (empty: not compared)
        const char *why;
    };
    // The ids with quotes and percent signs would find N-1 if the id were pasted into a query or
    // compared as a pattern. Expecting no post shows that it is compared as a plain value, and n-1
    // shows that its case counts.
    const Case cases[] = {
        { "revuvivudivud://note/N-1", { "OpenBookDigestView" },
            { { "noteid", "N-1" }, { "topicid", "T-book" }, { "noselect", false }, { "NoteClick", false } },
            "a note opens the notebook's outline" },
        { "REVUVIVUDIVUD://NOTE/N-1", { "OpenBookDigestView" }, {}, "capitals dispatch like lower case" },
        { "revuvivudivud://notebook/T-book", { "ChangeCurrentTopic" },
            { { "topicid", "T-book" }, { "bookmd5", "0123456789abcdef0123456789abcdef" } },
            "a notebook with its main book" },
        { "revuvivudivud://notebook/T-bare", { "ChangeCurrentTopic" }, { { "topicid", "T-bare" } },
            "a notebook without a main book names the notebook alone" },
        { "revuvivudivud://note/n-1", {}, {}, "the id is not folded to another case" },
        { "revuvivudivud://note/", {}, {}, "no id" },
        { "revuvivudivud://note/N-1\"", {}, {}, "a double quote is part of the id" },
        { "revuvivudivud://note/N-1' OR '1'='1", {}, {}, "a single quote is part of the id" },
        { "revuvivudivud://note/N-%", {}, {}, "a percent sign is no wildcard" },
        { "revuvivudivud://note/N-%25", {}, {}, "nor is its escaped form" },
        { "revuvivudivud://notebook/N-1", {}, {}, "a note id is no notebook id" },
        { "revuvivudivud://notecut/N-1", {}, {}, "pasteboard forms do nothing" },
        { "revuvivudivud://other/N-1", {}, {}, "an unknown first component" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // What the dispatch posts itself; the panes' answers to it are theirs.
        Bus bus(kDispatchPosts, static_cast<QObject *>(delegate->rovudozevApp()));
        delegate->handleGetUrlEvent(QString::fromUtf8(c.url));
        // Stops one millisecond short of the second post, so a focus that comes early fails here.
        fnd::Clock::advance(999);
        EXPECT_EQ(bus.names(), c.posted);
        // The check above does not stop the test, so the list may still be empty and front() needs
        // the guard.
        if (!c.first.isEmpty() && !bus.posted.empty())
            EXPECT_EQ(bus.posted.front().info, c.first);
        // Completes the second: 999 + 1 = 1000 ms.
        fnd::Clock::advance(1);
        if (c.posted == QStringList { "OpenBookDigestView" }) {
            // Stops the test on a mismatch, since back() below must be the focus post.
            ASSERT_EQ(bus.names(), (QStringList { "OpenBookDigestView", "FocusNoteInDigestView" }))
                << "the note is focused 1 s after its outline opened";
            // The post carries the note object itself, not its id; a value of another type would
            // come out as a null pointer.
            const auto note = bus.posted.back().info.value("note").value<std::shared_ptr<CvBookNote>>();
            ASSERT_TRUE(note);
            EXPECT_EQ(note->noteid(), "N-1");
        } else {
            // Forms other than a note must add nothing later on.
            EXPECT_EQ(bus.names(), c.posted);
        }
    }
}

// Counted from the start the clock stops at 99, 100, 199, 200, 699 and 700 ms, each pair lying
// just before and exactly on a step: the touch launch at 100, the check at 200 and the delivery at
// 700.
TEST_F(UrlFixture, AUrlDuringStartUpIsDeliveredOnceHalfASecondAfterTheTouchInterfaceIsThere)
{
    // The application delegate was made, the touch launch (0.1 s later) has not run yet.
    ASSERT_FALSE(delegate->rovudozevApp()->rootController());
    // Made before the URL is handed over, so that a post sent too early would be caught.
    Bus bus(kDispatchPosts, static_cast<QObject *>(delegate->rovudozevApp()));
    delegate->handleGetUrlEvent(QStringLiteral("revuvivudivud://notebook/T-bare"));
    fnd::Clock::advance(99);
    EXPECT_FALSE(delegate->rovudozevApp()->rootController());
    fnd::Clock::advance(1);
    ASSERT_TRUE(delegate->rovudozevApp()->rootController()) << "the touch launch runs at 0.1 s";
    fnd::Clock::advance(99);
    EXPECT_TRUE(bus.names().isEmpty()) << "nothing is posted before the check finds the panes";
    fnd::Clock::advance(1); // the check at 0.2 s finds the touch interface
    fnd::Clock::advance(499);
    EXPECT_TRUE(bus.names().isEmpty()) << "delivery waits 0.5 s after the check";
    fnd::Clock::advance(1);
    EXPECT_EQ(bus.names(), QStringList { "ChangeCurrentTopic" });
    // Long enough for a check that kept repeating to deliver the URL again.
    fnd::Clock::advance(5000);
    EXPECT_EQ(bus.names(), QStringList { "ChangeCurrentTopic" }) << "delivered once";
}

// Three requests run against one folder, each building on what the one before left there. The
// store copy must follow the store, while book files already copied stay as they are.
TEST_F(UrlFixture, MigrationCopiesTheStoreOnceConsistentlyKeepsBookCopiesAndClosesTheWaitDisplay)
{
    waitForTouchLaunch();
    const QString docs = fnd::StandardFolders::documentsFolder();
    const QString folder = DatabaseMigration::folder();
    ASSERT_EQ(folder, fnd::StandardFolders::dataFolder() + "/Migration");
    // True only if the file was opened and every byte was accepted. Missing parent folders are
    // made first, which the file in sub and those in the migration folder rely on.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    // A file that cannot be read gives "<missing>", so it is not mistaken for an empty one.
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // Two books at the top level, one with its ending in capitals, are to be copied; the text file
    // and the book in a folder are not.
    ASSERT_TRUE(write(docs + "/a.pdf", "pdf one"));
    ASSERT_TRUE(write(docs + "/B.EPUB", "epub one"));
    ASSERT_TRUE(write(docs + "/notes.txt", "not a book"));
    ASSERT_TRUE(write(docs + "/sub/c.pdf", "inside a folder"));
    // SQLite takes a -wal file beside a database as part of it, so leftovers from an earlier copy
    // must not remain next to the new one.
    ASSERT_TRUE(write(folder + "/Vellorances.sqlite-wal", "stale"));
    ASSERT_TRUE(write(folder + "/Vellorances.sqlite-shm", "stale"));

    QStringList opened;
    // Keeps the URLs in a list, so no program is started by the test.
    delegate->setUrlOpener([&opened](const QString &url) { opened << url; });
    struct Case
    {
        bool successorKnown;
        bool copyFails; // the copy's temporary name is taken by a folder
        const char *why;
    };
    // The order matters: the failing copy comes last because it needs an earlier good one that can
    // be kept.
    const Case cases[] = {
        { false, false, "without a program for the successor's scheme it is not opened" },
        { true, false, "a second request with the successor known opens it" },
        { true, true, "a failed store copy keeps the earlier one and still closes the wait display" },
    };
    int notes = 0;
    // Follows `notes` only when the copy is meant to succeed: after the three cases `notes` is 3
    // and `copied` is still 2.
    int copied = 0; // the notes the store copy holds
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        opened.clear();
        // Answers in place of the desktop's own settings, and checks that it is the successor's
        // scheme that is asked about.
        delegate->setSchemeQuery([&c](const QString &scheme) {
            EXPECT_EQ(scheme, "vellorance3app");
            return c.successorKnown;
        });
        // The store changes between the requests; the second copy must show it.
        insert("BookNote", { { "noteid", QStringLiteral("M-%1").arg(++notes) } });
        context().save();
        // The book changes before each request. The first copy takes "pdf changed 1", and the
        // later texts must not reach the migration folder.
        ASSERT_TRUE(write(docs + "/a.pdf", QByteArray("pdf changed ") + QByteArray::number(notes)));
        // The folder is given an entry of its own, so it can be neither opened as a file nor
        // removed as an empty folder, and the copy cannot be written under that name.
        if (c.copyFails)
            ASSERT_TRUE(QDir().mkpath(folder + "/Vellorances.sqlite.part/taken"));
        else
            copied = notes;

        // No sender is given here, unlike in the dispatch tests, so the posts are not narrowed to
        // those of the application object.
        Bus bus(kDispatchPosts);
        delegate->handleGetUrlEvent(QStringLiteral("revuvivudivudmigrate://migrate_database/0"));
        // The wait display is posted before handleGetUrlEvent() returns, so it can be checked
        // without waiting.
        ASSERT_FALSE(bus.posted.empty());
        EXPECT_EQ(bus.posted.front().name, "WaitHUD");
        EXPECT_EQ(bus.posted.front().info.value("text").toString(), "Updating the notes database…");
        // The end of the work comes later, so the test waits for it, at most kWaitMs.
        ASSERT_TRUE(vltest::waitUntil([&bus] { return bus.names().contains("StopWaitHUD"); }, kWaitMs));
        EXPECT_EQ(bus.names(), (QStringList { "WaitHUD", "StopWaitHUD" }));
        // Depends only on whether the successor is known: in the third case it is opened although
        // the store copy failed.
        EXPECT_EQ(
            opened, c.successorKnown ? QStringList { "vellorance3app://migrate_database/0" } : QStringList());

        const QString copy = folder + "/Vellorances.sqlite";
        QProcess tool;
        // The pattern counts the notes added by this loop and leaves out N-1. The expected output
        // is "ok" and then 1, 2 and 2 for the three cases.
        tool.start("sqlite3",
            { copy, "PRAGMA integrity_check; SELECT count(*) FROM e_BookNote WHERE noteid LIKE 'M-%'" });
        // Also fails if sqlite3 cannot be started.
        ASSERT_TRUE(tool.waitForFinished(20000));
        EXPECT_EQ(
            QString::fromUtf8(tool.readAllStandardOutput()).trimmed(), QStringLiteral("ok\n%1").arg(copied))
            << "one sound copy of the store as it was at its last successful request";
        // The stale side files written at the beginning must be gone, and the copy must bring none
        // of its own.
        EXPECT_FALSE(QFileInfo::exists(copy + "-wal"));
        EXPECT_FALSE(QFileInfo::exists(copy + "-shm"));
        EXPECT_EQ(read(folder + "/a.pdf"), "pdf changed 1") << "a book copied earlier stays";
        EXPECT_EQ(read(folder + "/B.EPUB"), "epub one");
        EXPECT_FALSE(QFileInfo::exists(folder + "/notes.txt"));
        EXPECT_FALSE(QFileInfo::exists(folder + "/c.pdf")) << "only the top level";
    }
}

// Tests the real lookup, which the migration test replaces with a function of its own.
TEST(DatabaseMigration, AnUnregisteredSchemeHasNoHandler)
{
    // The test home's desktop data knows no program for the successor.
    EXPECT_FALSE(DatabaseMigration::hasSchemeHandler(DatabaseMigration::kSuccessorScheme));
}
