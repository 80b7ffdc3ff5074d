// Rows copied between store files in SQL: every value under its own attribute whatever order the
// source's columns are in, one row per key as the selection says, and nothing kept of a copy that
// failed or was never committed.
#include "StoreTestSupport.h"

#include "platform/store/StoreRowCopy.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>

using namespace store;
using namespace storetest;

namespace {

// "Note" gained "score" between its first attributes after stores were made with the first
// version: a store made then and opened since holds the column at the end of its table, a new
// store in the middle. "Tag" never changed.
std::shared_ptr<StoreModel> copyModel(bool withScore)
{
    auto model = std::make_shared<StoreModel>(QStringLiteral("CopyModel"));
    EntityDescription note(QStringLiteral("Note"));
    note.addAttribute(QStringLiteral("noteid"), AttributeType::String, true);
    // The position is what matters: a copy that went by column order would put a migrated source's
    // title into the new store's score.
    if (withScore)
        note.addAttribute(QStringLiteral("score"), AttributeType::Double);
    note.addAttribute(QStringLiteral("title"), AttributeType::String);
    note.addAttribute(QStringLiteral("note_date"), AttributeType::Date);
    note.addAttribute(QStringLiteral("blob"), AttributeType::Binary);
    model->addEntity(note);
    EntityDescription tag(QStringLiteral("Tag"));
    tag.addAttribute(QStringLiteral("tagid"), AttributeType::String, true);
    tag.addAttribute(QStringLiteral("name"), AttributeType::String);
    model->addEntity(tag);
    return model;
}

QDateTime at(int seconds)
{
    // Whole seconds only, because rowsOf prints dates without milliseconds. The time is in UTC, so
    // the text does not depend on the machine's zone.
    return QDateTime::fromMSecsSinceEpoch(1700000000000 + seconds * 1000LL, Qt::UTC);
}

// A source store of the current model, made new or migrated from the first version.
QString makeSource(bool migrated)
{
    const QString path = newStorePath(QStringLiteral("source.sqlite"));
    // The coordinator returned here is dropped at once, which closes the store with the first
    // version's columns. The open below then has to add score to an existing table.
    if (migrated)
        openStore(path, copyModel(false));
    auto coordinator = openStore(path, copyModel(true));
    Context context(coordinator, Context::MergePolicy::InMemoryWins);
    // The order of the rows is part of the test. The newest A stands between older ones, the two B
    // rows share a date, and the undated C comes before the dated one, so taking simply the first
    // or the last row of each key would give a wrong result.
    const struct
    {
        const char *noteid; // null: none
        int date; // < 0: none
        const char *title;
    } kNotes[] = {
        { "A", 1, "A old" },
        { "A", 3, "A newest" },
        { "A", 2, "A middle" },
        { "B", 5, "B first of equals" },
        { "B", 5, "B second of equals" },
        { "C", -1, "C undated" },
        { "C", 1, "C dated" },
        { nullptr, 4, "no id" },
        { nullptr, -1, "no id either" },
    };
    int i = 0;
    for (const auto &n : kNotes) {
        auto note = context.insertNewObject(QStringLiteral("Note"));
        if (n.noteid)
            note->setValue(QStringLiteral("noteid"), QString::fromLatin1(n.noteid));
        if (n.date >= 0)
            note->setValue(QStringLiteral("note_date"), at(n.date));
        note->setValue(QStringLiteral("title"), QString::fromLatin1(n.title));
        // Counts up from 1.5, so a score tells which row it came from: the second note gets 2.5
        // and the ninth 9.5.
        note->setValue(QStringLiteral("score"), 0.5 + ++i);
        // The size of the blob follows from the title: the 8 characters of "A newest" make 2,400
        // bytes, so a blob that landed on another row would show in the expected text.
        note->setValue(QStringLiteral("blob"), QByteArray(n.title).repeated(300));
    }
    for (const char *name : { "t1 first", "t1 second", "keyless" }) {
        auto tag = context.insertNewObject(QStringLiteral("Tag"));
        // Two tags share the key t1 and the third gets none, which covers both a duplicate and a
        // missing key.
        if (QByteArray(name) != "keyless")
            tag->setValue(QStringLiteral("tagid"), QStringLiteral("t1"));
        tag->setValue(QStringLiteral("name"), QString::fromLatin1(name));
    }
    EXPECT_TRUE(context.save());
    return path;
}

// Every row of both entities as text, sorted.
QStringList rowsOf(const std::shared_ptr<StoreCoordinator> &coordinator)
{
    Context context(coordinator, Context::MergePolicy::InMemoryWins);
    QStringList rows;
    for (const auto &note : context.fetchObjects(FetchRequest(QStringLiteral("Note")))) {
        // A missing id or date prints as an empty field, so the note with neither reads "no id
        // either||9.5||3600".
        rows.append(
            QStringLiteral("%1|%2|%3|%4|%5")
                .arg(note->stringValue(QStringLiteral("title")), note->stringValue(QStringLiteral("noteid")),
                    QString::number(note->value(QStringLiteral("score")).toDouble()),
                    note->value(QStringLiteral("note_date")).toDateTime().toString(Qt::ISODate),
                    QString::number(note->value(QStringLiteral("blob")).toByteArray().size())));
    }
    for (const auto &tag : context.fetchObjects(FetchRequest(QStringLiteral("Tag"))))
        rows.append(
            tag->stringValue(QStringLiteral("name")) + '|' + tag->stringValue(QStringLiteral("tagid")));
    // Sorting makes the result independent of the order in which the rows were fetched or copied.
    rows.sort();
    return rows;
}

// Picks one note per noteid, the one with the latest note_date. The last value goes with rows that
// have no key: with true here both notes without an id are expected in the copy, while with false
// for the tags the keyless one is not.
const StoreRowCopy::Selection kNewestNote { QStringLiteral("noteid"), QStringLiteral("note_date"), true };
// No attribute is given to order by, so the first of the rows sharing a tagid is the one expected.
const StoreRowCopy::Selection kFirstTag { QStringLiteral("tagid"), {}, false };

TEST(StoreRowCopy, EveryValueArrivesUnderItsAttributeAndOneRowPerKeyAsSelected)
{
    // Of the A notes at seconds 1, 3 and 2 the one at 3 stays, with score 2.5. The B notes tie at
    // 5, so the earlier row with 4.5 stays, and a dated C wins over an undated one. The list has
    // to be written in sorted order, because rowsOf sorts its rows and this list is compared as it
    // stands.
    const QStringList expected {
        "A newest|A|2.5|" + at(3).toString(Qt::ISODate) + "|2400",
        "B first of equals|B|4.5|" + at(5).toString(Qt::ISODate) + "|5100",
        "C dated|C|7.5|" + at(1).toString(Qt::ISODate) + "|2100",
        "no id either||9.5||3600",
        "no id||8.5|" + at(4).toString(Qt::ISODate) + "|1500",
        "t1 first|t1",
    };
    for (const bool migrated : { false, true }) {
        SCOPED_TRACE(migrated ? "source migrated from the first version" : "source made new");
        const QString source = makeSource(migrated);
        auto destination = openStore(newStorePath(QStringLiteral("copy.sqlite")), copyModel(true));
        QList<qint64> noteProgress;
        {
            // The copy object ends with this block, before the destination is read through its own
            // coordinator.
            StoreRowCopy copy(*destination, source);
            ASSERT_TRUE(copy.isOpen());
            ASSERT_TRUE(copy.begin());
            // Whole percentages: integer division gives 100 only when done has reached total, so
            // 299 of 300 still counts as 99.
            ASSERT_TRUE(copy.copyEntity(QStringLiteral("Note"), kNewestNote,
                [&](qint64 done, qint64 total) { noteProgress.append(done * 100 / total); }));
            ASSERT_TRUE(copy.copyEntity(QStringLiteral("Tag"), kFirstTag, {}));
            ASSERT_TRUE(copy.commit());
        }
        EXPECT_EQ(rowsOf(destination), expected);
        ASSERT_FALSE(noteProgress.isEmpty());
        EXPECT_EQ(noteProgress.last(), 100);
        // Equal neighbours are allowed, since several reports may fall on the same percentage.
        EXPECT_TRUE(std::is_sorted(noteProgress.cbegin(), noteProgress.cend()));
        EXPECT_EQ(noteProgress.count(100), 1) << "done only at the end";
    }
}

// A table that goes over in one statement still reports how far it is while it runs.
TEST(StoreRowCopy, ProgressRisesWhileATableGoesOverWhole)
{
    // Enough rows for several reports to arrive before the statement ends. Their keys all differ,
    // so no row is left out as a duplicate and the total equals this number.
    constexpr int kTags = 3000;
    const QString source = newStorePath(QStringLiteral("tags.sqlite"));
    {
        auto coordinator = openStore(source, copyModel(true));
        Context context(coordinator, Context::MergePolicy::InMemoryWins);
        for (int i = 0; i < kTags; ++i)
            context.insertNewObject(QStringLiteral("Tag"))
                ->setValue(QStringLiteral("tagid"), QString::number(i));
        ASSERT_TRUE(context.save());
    }
    auto destination = openStore(newStorePath(QStringLiteral("copy.sqlite")), copyModel(true));
    QList<qint64> done;
    StoreRowCopy copy(*destination, source);
    ASSERT_TRUE(copy.begin());
    ASSERT_TRUE(copy.copyEntity(QStringLiteral("Tag"), kFirstTag, [&](qint64 d, qint64 total) {
        EXPECT_EQ(total, kTags);
        done.append(d);
    }));
    ASSERT_TRUE(copy.commit());
    EXPECT_EQ(rawCount(destination->path(), QStringLiteral("e_Tag")), kTags);
    ASSERT_GE(done.size(), 5) << "reports while the statement runs";
    EXPECT_TRUE(std::is_sorted(done.cbegin(), done.cend()));
    // The last report but one must still be below the total, so the full count is reported once,
    // at the end.
    EXPECT_LT(done.at(done.size() - 2), kTags);
    EXPECT_EQ(done.last(), kTags);
}

TEST(StoreRowCopy, NothingIsKeptOfACopyThatFailedOrWasNotCommitted)
{
    // One source serves all the cases, while each of them gets a new destination.
    const QString source = makeSource(false);
    const struct
    {
        const char *failing; // statement start the destination refuses; null: none, no commit
        const char *why;
    } kCases[] = {
        { "DELETE", "a duplicate cannot be left out" },
        { "INSERT INTO main.\"e_Tag\"", "the second entity cannot be copied" },
        { "COMMIT", "the commit fails" },
        { nullptr, "the copy ends without a commit" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        auto destination = openStore(newStorePath(QStringLiteral("copy.sqlite")), copyModel(true));
        if (c.failing) {
            const QByteArray failing(c.failing);
            // Set only after the destination has been opened, so the statements that create it are
            // not refused. The lambda holds its own copy of the text, because the coordinator
            // keeps it beyond this block.
            destination->setFaultInjector(
                [failing](const QByteArray &sql) { return sql.startsWith(failing); });
        }
        {
            StoreRowCopy copy(*destination, source);
            ASSERT_TRUE(copy.begin());
            // The tags are tried only when the notes went over, so in the second case the notes
            // are already copied inside the transaction when the failure comes.
            const bool copied = copy.copyEntity(QStringLiteral("Note"), kNewestNote, {})
                && copy.copyEntity(QStringLiteral("Tag"), kFirstTag, {});
            if (c.failing) {
                // commit() runs only if both entities were copied. The COMMIT case fails there;
                // the other two have failed before it.
                EXPECT_FALSE(copied && copy.commit());
            }
        }
        // Removed before reading, so that the checks below run without any statement being
        // refused.
        destination->setFaultInjector(nullptr);
        // Checked in two ways: the coordinator must show no rows, and the note table in the file
        // must count none.
        EXPECT_EQ(rowsOf(destination), QStringList());
        EXPECT_EQ(rawCount(destination->path(), QStringLiteral("e_Note")), 0);
    }
}

} // namespace
