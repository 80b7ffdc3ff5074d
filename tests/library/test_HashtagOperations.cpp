// The list of known hashtags kept in step with the notebooks (HashtagUpdateOperation), and the
// one-time comment upgrade that gives notes with drawings and voice comments their marker
// hashtags (CommentTagOperation), each run on a thread of its own as the reader pane's queue does.
#include "model/QueryFixture.h"

#include "library/CommentTagOperation.h"
#include "library/HashtagUpdateOperation.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace {

// Each test fills the store, runs an operation to its end with run(), and compares the stored
// hashtag list, the notes, or the number of notifications.
class HashtagOperationsTest : public modeltest::QueryFixture
{
protected:
    void TearDown() override
    {
        // The list lives in the user defaults and not in the test's store, so it is removed
        // separately and cannot reach the next test.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(HashtagUpdateOperation::kHashtagsKey);
        QueryFixture::TearDown();
    }
    // Runs the operation on a thread of its own, then what it handed to the main thread.
    static void run(fnd::Operation &operation)
    {
        modeltest::runOnThread([&] { operation.start(); });
        // Work queued for the main thread waits for its event loop; without this step the
        // expectations after run() could read the state from before it.
        QCoreApplication::processEvents();
    }
};

// Every case starts from an empty store and a given stored list. In the first, N1 gives #a and #b,
// the older N2 adds only #c, and the stored #Important disappears because no notebook has it.
TEST_F(HashtagOperationsTest, TheListBecomesTheVisibleNotebooksHashtagsNewestVisitFirst)
{
    struct Notebook
    {
        const char *id;
        const char *hashtags;
        int visitedDaysAgo;
        bool history;
    };
    struct Case
    {
        const char *why;
        QList<Notebook> notebooks;
        QStringList stored;
        QStringList expected;
    };
    // A stored list is compared with the collected one as a set: the second case keeps its order,
    // its empty string and its repeated #a, since the distinct tags are the same three. Once the
    // sets differ, the whole list is replaced in collected order.
    const Case kCases[] = {
        { "N1 visited last comes first; #b once",
            { { "N1", "#a #b", 1, false }, { "N2", "#b\n#c", 2, false } }, { "#Important" },
            { "#a", "#b", "#c" } },
        { "the same set in another order is not rewritten",
            { { "N1", "#a #b", 1, false }, { "N2", "#b #c", 2, false } }, { "#c", "", "#a", "#b", "#a" },
            { "#c", "", "#a", "#b", "#a" } },
        { "a seeded tag no notebook lists is gone", { { "N1", "#a", 1, false } },
            { "#Important", "#GreatReads", "#Definition", "#Question" }, { "#a" } },
        { "a tag only in a history notebook is not collected",
            { { "N1", "#a", 1, false }, { "H", "#h", 0, true } }, { "#h" }, { "#a" } },
        { "no visible notebook empties a non-empty list", { { "H", "#h", 0, true } }, { "#a" }, {} },
        { "notebooks without hashtags add nothing", { { "N1", "", 1, false }, { "N2", "#z", 2, false } }, {},
            { "#z" } },
        { "every kind of white space separates; names beyond ASCII and of any length stay whole",
            { { "N1",
                "#caf\u00e9\t#\u65e5\u672c #abcd #abcde\u3000#abcdefgh\u00a0#abcdefgi \r\n#abcd #abcdefgh", 1,
                false } },
            {}, { "#caf\u00e9", "#\u65e5\u672c", "#abcd", "#abcde", "#abcdefgh", "#abcdefgi" } },
        { "texts of sixteen and thirty-two units end with their last hashtag",
            { { "N1", "#abcdefg #hijklm", 1, false },
                { "N2", " #a\t#bb #ccc  #dddd #eeeee #ffff", 2, false } },
            {}, { "#abcdefg", "#hijklm", "#a", "#bb", "#ccc", "#dddd", "#eeeee", "#ffff" } },
        { "a text past sixty-four units splits at separators beyond ASCII after them",
            { { "N1",
                "#t01 #t02 #t03 #t04 #t05 #t06 #t07 #t08 #t09 #t10 #t11 #t12 "
                "#t13\u3000#t14\u2028#t15",
                1, false } },
            {},
            { "#t01", "#t02", "#t03", "#t04", "#t05", "#t06", "#t07", "#t08", "#t09", "#t10", "#t11", "#t12",
                "#t13", "#t14", "#t15" } },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        for (const auto &row : tool()->getTopicsInfo({ "topicid" }))
            main()->deleteObject(tool()->getTopicFromId(row.value("topicid").toString()));
        // Notebooks with a history date are queried separately, so those left by the previous case
        // are deleted too.
        for (const auto &h : StoreQuery(main(), "Topic", "historydate != nil").objects())
            main()->deleteObject(h);
        for (const Notebook &n : c.notebooks) {
            // A smaller number of days means a later visit and an earlier place. The history
            // notebook H uses 0 days, so its tag would come first if it were collected.
            const QDateTime visit = fnd::Clock::now().addDays(-n.visitedDaysAgo);
            topic(n.id, kBookA, n.history ? visit : QDateTime(),
                { { "hashtags", QString::fromUtf8(n.hashtags) }, { "lastvisit", visit } });
        }
        ASSERT_TRUE(tool()->savedb());
        // The stored list has to be written before the operation is constructed, because the
        // constructor is what reads it.
        HashtagUpdateOperation::writeHashtags(c.stored);

        HashtagUpdateOperation operation;
        EXPECT_EQ(operation.hashtags(), c.stored) << "read when made";
        run(operation);
        EXPECT_EQ(HashtagUpdateOperation::storedHashtags(), c.expected);
    }
}

TEST_F(HashtagOperationsTest, ALargeLibraryListsItsHashtagsInOrderOfFirstAppearance)
{
    // A library of many notebooks: tags met first in the older notebooks, a tag of the oldest
    // notebook alone, and tags repeated across the whole list; the stored list compared with the
    // collection both when it is the collection itself and when it is not.
    constexpr int kNotebooks = 1200;
    // Notebooks take these in turn, so the large list is split at single and double spaces, line
    // ends and tabs.
    const QString separators[] = { " ", "\n", "\t", "  " };
    QStringList expected;
    QSet<QString> seen;
    // Builds the expected list alongside the notebooks. Index 0 has the latest visit and each
    // further one is a minute older, so the order of the loop is the order of collection.
    for (int i = 0; i < kNotebooks; ++i) {
        // The numbers wrap round: notebook 900 repeats #n0, and the #every tags run from 0 to 6.
        // With #early, five #late tags and #oldest, the collection has 900 + 7 + 1 + 5 + 1 = 914
        // tags.
        QStringList tags { QStringLiteral("#n%1").arg(i % 900), QStringLiteral("#every%1").arg(i % 7) };
        // Met at 3 and again at 1100, so its place in the result must come from the newer
        // notebook.
        if (i == 3 || i == 1100)
            tags.append("#early");
        if (i >= 900)
            tags.append(QStringLiteral("#late%1").arg(i % 5));
        if (i == kNotebooks - 1)
            tags.append("#oldest");
        for (const QString &tag : tags)
            if (!seen.contains(tag)) {
                seen.insert(tag);
                expected.append(tag);
            }
        topic(QStringLiteral("N%1").arg(i), kBookA, QDateTime(),
            { { "hashtags", tags.join(separators[i % 4]) },
                { "lastvisit", fnd::Clock::now().addSecs(-60 * i) } });
    }
    ASSERT_TRUE(tool()->savedb());
    // Checks the collecting step alone first, without the thread or the stored list, so a failure
    // here is not mistaken for one in the comparison.
    EXPECT_EQ(HashtagUpdateOperation::collect(tool()->getTopicsInfo({ "hashtags" })), expected);

    // The same tags in the opposite order show whether a list was rewritten: it stays reversed if
    // left alone and comes back as expected if replaced.
    QStringList reversed = expected;
    std::reverse(reversed.begin(), reversed.end());
    QStringList oneReplaced = expected;
    // The last tag collected is #oldest. Replacing it keeps the length at 914, so comparing sizes
    // alone would wrongly call the lists equal.
    oneReplaced.last() = "#gone";
    // Takes one tag out of the reversed list, leaving 913. #n0 occurs in notebooks 0 and 900,
    // #oldest only in the last one, so a gap is tried at both ends of the library.
    const auto without = [&](const QString &tag) {
        QStringList list = reversed;
        list.removeAll(tag);
        return list;
    };
    struct Case
    {
        const char *why;
        QStringList stored;
        QStringList expected;
    };
    const Case kCases[] = {
        { "an empty list is filled", {}, expected },
        { "the list as collected stays", expected, expected },
        { "the same set in another order is not rewritten", reversed, reversed },
        { "repeats and empty strings do not count", reversed + QStringList { "", "#early", "#oldest" },
            reversed + QStringList { "", "#early", "#oldest" } },
        { "a tag of the oldest notebook alone is missing", without("#oldest"), expected },
        { "a tag met in the newer and the older notebooks is missing", without("#n0"), expected },
        { "a tag no notebook lists is gone", reversed + QStringList { "#gone" }, expected },
        { "as many tags as collected, one of them in no notebook", oneReplaced, expected },
    };
    // The notebooks stay the same throughout; only the stored list changes from case to case.
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        HashtagUpdateOperation::writeHashtags(c.stored);
        HashtagUpdateOperation operation;
        run(operation);
        EXPECT_EQ(HashtagUpdateOperation::storedHashtags(), c.expected);
    }
}

// Note V has a voice comment and X only text, both in notebook T1. The marker has to reach the
// note and its notebook, both on disk and in the main context.
TEST_F(HashtagOperationsTest, TheUpgradeMarksVoiceCommentsOnceAndLeavesTextOnlyNotesAlone)
{
    const QVariantMap voice { { "type", "AudioNote" }, { "audio", "voice-1" } };
    const QVariantMap text { { "type", "TextNote" }, { "text", "plain words" } };
    // Written as an older version left them: comments, but no derived text yet.
    note("V", "T1", { { "bookmd5", kBookA }, { "notes", QVariantList { voice } } });
    note("X", "T1", { { "bookmd5", kBookA }, { "notes", QVariantList { text } } });
    ASSERT_TRUE(tool()->savedb());
    // Taken before the upgrade, so that a changed date would reveal that the note was written.
    const QDateTime textDate = tool()->getNoteFromId("X")->note_date();
    // The counter must be registered before the run, or the notification would be missed.
    const int *asked = observe(notif::kUpdateHashtags);

    CommentTagOperation upgrade;
    run(upgrade);

    // Only V is counted; X is looked at but not updated.
    EXPECT_EQ(upgrade.updatedNotes(), 1);
    EXPECT_EQ(*asked, 1) << "the collection follows";
    // On disk.
    const auto voiceOnDisk = noteOnDisk("V");
    ASSERT_TRUE(voiceOnDisk);
    EXPECT_EQ(voiceOnDisk->value("notes_text").toString().count("#vellorance_voice"), 1);
    EXPECT_TRUE(topicOnDisk("T1")->value("hashtags").toString().contains("#vellorance_voice"));
    const auto textOnDisk = noteOnDisk("X");
    EXPECT_TRUE(textOnDisk->value("notes_text").isNull()) << "not touched";
    EXPECT_EQ(textOnDisk->value("note_date").toDateTime(), textDate);
    // In the main context, through the did-save merge.
    EXPECT_EQ(tool()->getNoteFromId("V")->notes_text(), "#vellorance_voice");
    EXPECT_TRUE(tool()->getTopicFromId("T1")->hashtags().contains("#vellorance_voice"));

    // Run again (it runs once per store, but twice is harmless): still one marker.
    CommentTagOperation again;
    run(again);
    // Counting occurrences, and not just looking for the marker, is what would reveal a second one
    // being added.
    EXPECT_EQ(noteOnDisk("V")->value("notes_text").toString().count("#vellorance_voice"), 1);
}

TEST_F(HashtagOperationsTest, AnUpgradeWithoutAStoreSavesNothingAndStillAsksForTheCollection)
{
    const int *asked = observe(notif::kUpdateHashtags);
    // With no current services the operation finds no store. It must still finish, report no
    // updated notes and send its one request for the collection.
    AppStoreServices::setCurrent(nullptr);
    CommentTagOperation upgrade;
    run(upgrade);
    // Put back straight after the run, so that the fixture's teardown does not have to work
    // without services.
    AppStoreServices::setCurrent(m_services.get());
    EXPECT_EQ(upgrade.updatedNotes(), 0);
    EXPECT_EQ(*asked, 1);
}

} // namespace
