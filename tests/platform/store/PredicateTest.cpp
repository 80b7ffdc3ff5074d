// Predicates: every operator, nil rules and hostile values, each case checked three ways that
// must agree: in SQL over saved rows, in memory over pending inserts, and Predicate::evaluate.
#include "StoreTestSupport.h"
#include "platform/store/PredicateNode.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>

using namespace store;
using namespace storetest;

namespace {

// Reads a"b%c\d'e once C++ has taken its escapes: both kinds of quote, a percent sign and a
// backslash, which have meanings of their own in format literals, LIKE patterns or SQL text.
const QString kHostile = QStringLiteral("a\"b%c\\d'e");

// Inserts the five notes without saving. The caller decides whether they become stored rows or
// stay pending, so the SQL and in-memory checks work on the same values.
void addDataset(Context &ctx)
{
    struct Row
    {
        const char *id;
        // An invalid QVariant here leaves the attribute nil, which is how the rows below spell a
        // missing value.
        QVariant title, body, zindex, startpage, topicid, flag, score, date;
    };
    const QVariant nil;
    // n4 has an empty body but no title, zindex or topicid, so cases can tell empty text from nil.
    // n1 and n2 differ in the case of "apple", n3 has the accents, and the bodies of n3 and n5
    // hold the SQL wildcards % and _. The accented title is written in two pieces because a hex
    // escape would swallow the following e as another digit.
    const Row rows[] = {
        { "n1", "Apple pie", kHostile, 0, 1, "t1", true, 1.5,
            QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC) },
        { "n2", "apple tart", "plain", -1, 2, "t1", false, 0.5, nil },
        { "n3",
            QString::fromUtf8("Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                              "e"),
            "100%", 5, nil, "t2", nil, nil, nil },
        { "n4", nil, "", nil, 10, nil, nil, nil, nil },
        { "n5", "BANANA", "a_b", 3, 3, "t2", nil, nil, nil },
    };
    for (const Row &r : rows) {
        RecordPtr note = ctx.insertNewObject("Note");
        note->setValue("noteid", QString::fromLatin1(r.id));
        note->setValue("title", r.title);
        note->setValue("body", r.body);
        note->setValue("zindex", r.zindex);
        note->setValue("startpage", r.startpage);
        note->setValue("topicid", r.topicid);
        note->setValue("flag", r.flag);
        note->setValue("score", r.score);
        note->setValue("note_date", r.date);
        // Only n5 gets an archived value, so the two nil tests on notes split the dataset into n5
        // and the other four.
        if (QLatin1String(r.id) == QLatin1String("n5"))
            note->setValue("notes", QVariantList { QVariantMap { { "text", "x" } } });
    }
}

// Sorts the ids, because the fetches ask for no order; the result is compared as a set.
QStringList idsOf(const QList<QVariantMap> &rows)
{
    QStringList ids;
    for (const QVariantMap &m : rows)
        ids.append(m.value("noteid").toString());
    ids.sort();
    return ids;
}

// Builds the fetch that the SQL, in-memory and bad-format checks share: dictionaries with nothing
// but the noteid, which is what idsOf() reads.
FetchRequest noteIds(const Predicate &p)
{
    FetchRequest r("Note", p);
    r.setResultType(FetchRequest::ResultType::Dictionaries);
    r.setPropertiesToFetch({ "noteid" });
    return r;
}

// The arguments fill the placeholders from left to right, a key name for %K included. The expected
// ids must be listed in ascending order, since the answers are sorted before comparing.
struct Case
{
    const char *why;
    const char *format;
    QVariantList args;
    QStringList expected;
};

QStringList all5()
{
    return { "n1", "n2", "n3", "n4", "n5" };
}

// Nil follows two-valued logic throughout: it equals only nil, differs from every value, and fails
// every ordering and text test, and NOT simply turns the result round. For example, zindex < 0
// holds for n2 alone, so its negation answers n1, n3, n5 and also n4, which has no zindex. Plain
// SQL would leave n4 out, as its comparison with NULL is neither true nor false.
std::vector<Case> cases()
{
    const QVariant nil;
    // Some rows are chosen to fail if a rule slips. With || binding tighter than &&, topicid = t1
    // && zindex >= 0 || title = BANANA would lose n5. Turning "abc" into the number 0 would make
    // zindex = "abc" find n1. Rounding 0.5 down to 0 would drop n1 from zindex < 0.5. Treating nil
    // as empty text would leave n4 out of title != body and bring it into the CONTAINS with an
    // empty argument.
    return {
        { "= compares text exactly", "topicid = %@", { "t1" }, { "n1", "n2" } },
        { "== is =", "topicid == %@", { "t1" }, { "n1", "n2" } },
        { "!= includes nil, as nil differs from every value", "topicid != %@", { "t1" },
            { "n3", "n4", "n5" } },
        { "<> is !=", "topicid <> %@", { "t1" }, { "n3", "n4", "n5" } },
        { "= nil finds nil", "topicid = nil", {}, { "n4" } },
        { "!= nil finds values", "topicid != nil", {}, { "n1", "n2", "n3", "n5" } },
        { "a nil argument compares with nil", "topicid = %@", { nil }, { "n4" } },
        { "<", "zindex < 0", {}, { "n2" } },
        { "<=", "zindex <= 0", {}, { "n1", "n2" } },
        { "=<", "zindex =< 0", {}, { "n1", "n2" } },
        { ">", "zindex > 0", {}, { "n3", "n5" } },
        { ">=", "zindex >= 3", {}, { "n3", "n5" } },
        { "=>", "zindex => 3", {}, { "n3", "n5" } },
        { "NOT over an ordering includes nil (two-valued logic in SQL too)", "NOT (zindex < 0)", {},
            { "n1", "n3", "n4", "n5" } },
        { "! is NOT", "!(zindex < 0)", {}, { "n1", "n3", "n4", "n5" } },
        { "%d argument", "zindex < %d", { 1 }, { "n1", "n2" } },
        { "%f argument", "score > %f", { 1.0 }, { "n1" } },
        { "YES literal", "flag = YES", {}, { "n1" } },
        { "NO literal does not match nil", "flag = NO", {}, { "n2" } },
        { "nil-or-NO idiom", "flag = nil OR flag = NO", {}, { "n2", "n3", "n4", "n5" } },
        { "IN list argument", "startpage IN %@", { QVariantList { 1, 3, 99 } }, { "n1", "n5" } },
        { "IN literal list", "startpage IN {1, 3}", {}, { "n1", "n5" } },
        { "IN string list", "noteid IN %@", { QStringList { "n2", "n4", "zz" } }, { "n2", "n4" } },
        { "NOT x IN includes nil", "NOT startpage IN %@", { QVariantList { 1, 3 } }, { "n2", "n3", "n4" } },
        { "x NOT IN", "startpage NOT IN %@", { QVariantList { 1, 3 } }, { "n2", "n3", "n4" } },
        { "IN a nil list matches nothing", "title IN %@", { nil }, {} },
        { "NOT IN a nil list matches everything", "NOT title IN %@", { nil }, all5() },
        { "IN with nil member finds nil", "topicid IN %@", { QVariantList { "t2", nil } },
            { "n3", "n4", "n5" } },
        { "IN list with a value of another type", "startpage IN %@", { QVariantList { "x", 2 } }, { "n2" } },
        { "CONTAINS is case-sensitive", "title CONTAINS %@", { "pie" }, { "n1" } },
        { "CONTAINS[c] ignores case", "title CONTAINS[c] %@", { "APPLE" }, { "n1", "n2" } },
        { "CONTAINS[cd] ignores case and accents", "title CONTAINS[cd] %@", { "CREME" }, { "n3" } },
        { "CONTAINS without [d] keeps accents", "title CONTAINS %@", { "Creme" }, {} },
        { "CONTAINS[c] keeps accents", "title CONTAINS[c] %@", { QString::fromUtf8("CR\xC3\x88ME") },
            { "n3" } },
        { "CONTAINS[d] keeps case", "title CONTAINS[d] %@", { "creme" }, {} },
        { "BEGINSWITH", "title BEGINSWITH %@", { "apple" }, { "n2" } },
        { "BEGINSWITH[c]", "title BEGINSWITH[c] %@", { "apple" }, { "n1", "n2" } },
        { "ENDSWITH", "title ENDSWITH %@", { "tart" }, { "n2" } },
        { "ENDSWITH[cd]", "title ENDSWITH[cd] %@", { "BRULEE" }, { "n3" } },
        { "LIKE *", "title LIKE %@", { "*pie" }, { "n1" } },
        { "LIKE[c] ? and *", "title LIKE[c] %@", { "?PPLE*" }, { "n1", "n2" } },
        { "LIKE treats % literally", "body LIKE %@", { "100*" }, { "n3" } },
        { "hostile value matches itself literally", "body CONTAINS %@", { kHostile }, { "n1" } },
        { "hostile value compares exactly", "body = %@", { kHostile }, { "n1" } },
        { "hostile value with [cd]", "body CONTAINS[cd] %@", { kHostile }, { "n1" } },
        { "% is no wildcard", "body CONTAINS %@", { "%" }, { "n1", "n3" } },
        { "_ is no wildcard", "body CONTAINS %@", { "_" }, { "n5" } },
        { "backslash is literal", "body CONTAINS %@", { "\\" }, { "n1" } },
        { "quote in a value is data", "body = %@", { "x' OR '1'='1" }, {} },
        { "double quote in a value is data", "body = %@", { "\" OR \"\"=\"" }, {} },
        { "SQL text in a value is data", "title = %@", { "x'); DROP TABLE e_Note; --" }, {} },
        { "quoted literal with escapes", R"(body CONTAINS "a\"b%c\\d'e")", {}, { "n1" } },
        { "single-quoted literal", "body = 'plain'", {}, { "n2" } },
        { "an empty quoted literal is empty text, not nil", "body = \"\"", {}, { "n4" } },
        { "an empty single-quoted literal too", "body != ''", {}, { "n1", "n2", "n3", "n5" } },
        { "==[c]", "title ==[c] %@", { "banana" }, { "n5" } },
        { "!=[c] includes nil", "title !=[c] %@", { "banana" }, { "n1", "n2", "n3", "n4" } },
        { "AND/OR with parentheses", "(topicid = %@ OR topicid = %@) AND zindex >= 0", { "t1", "t2" },
            { "n1", "n3", "n5" } },
        { "&& binds tighter than ||", "topicid = %@ && zindex >= 0 || title = %@", { "t1", "BANANA" },
            { "n1", "n5" } },
        { "NOT over AND (De Morgan)", "NOT (topicid = %@ AND zindex = 0)", { "t1" },
            { "n2", "n3", "n4", "n5" } },
        { "%K names a key", "%K = %@", { "title", "BANANA" }, { "n5" } },
        { "archived value nil test", "notes != nil", {}, { "n5" } },
        { "archived value = nil", "notes = nil", {}, { "n1", "n2", "n3", "n4" } },
        { "key compared with key (nil differs from text)", "title != body", {}, all5() },
        { "value left of key", "0 > zindex", {}, { "n2" } },
        { "TRUEPREDICATE", "TRUEPREDICATE", {}, all5() },
        { "FALSEPREDICATE", "FALSEPREDICATE", {}, {} },
        { "dates compare in time", "note_date > %@", { QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC) },
            { "n1" } },
        { "a value that cannot be the attribute's type never equals", "zindex = %@", { "abc" }, {} },
        { "... and differs from everything", "zindex != %@", { "abc" }, all5() },
        { "keywords in any case", "topicid = %@ and not (zindex in {0})", { "t1" }, { "n2" } },
        { "a fraction against an integer compares as a number", "zindex < 0.5", {}, { "n1", "n2" } },
        { "... and is never equal to one", "zindex = %@", { 2.5 }, {} },
        { "... nor found in a list", "zindex IN {0.5, 3}", {}, { "n5" } },
        { "empty text is contained in every text", "title CONTAINS %@", { "" }, { "n1", "n2", "n3", "n5" } },
    };
}

} // namespace

// Each case gets its three answers from separate sources: a context without pending changes over
// the store with the five rows, a context with the five as pending inserts over an empty store,
// and the inserted records themselves. A disagreement therefore points at one of the three
// evaluators.
TEST(StorePredicate, OperatorsAgreeInSqlInMemoryAndOnRecords)
{
    const QString path = newStorePath();
    auto coordinator = openStore(path);
    ASSERT_TRUE(coordinator);
    {
        // The writing context ends with this block, so the reads below depend on what was saved
        // and not on its records.
        Context writer(coordinator, Context::MergePolicy::InMemoryWins);
        addDataset(writer);
        ASSERT_TRUE(writer.save());
    }
    // One empty store serves every case, because the pending context of each round is discarded
    // without saving.
    auto emptyStore = openStore(newStorePath());
    for (const Case &c : cases()) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.format);
        const Predicate p = Predicate::fromFormat(QString::fromUtf8(c.format), c.args);
        ASSERT_TRUE(p.isValid()) << p.errorString().toStdString();

        Context saved(coordinator, Context::MergePolicy::StoreWins);
        StoreError error;
        EXPECT_EQ(idsOf(saved.fetchDictionaries(noteIds(p), &error)), c.expected) << "SQL";
        // Some cases expect no rows, and a refused fetch gives none either, so the absence of an
        // error is checked separately.
        EXPECT_FALSE(error.isError()) << error.message.toStdString();

        Context pending(emptyStore, Context::MergePolicy::StoreWins);
        addDataset(pending);
        EXPECT_EQ(idsOf(pending.fetchDictionaries(noteIds(p))), c.expected) << "in memory";

        QStringList evaluated;
        // Runs the predicate on each record directly, with no fetch in between; the ids are then
        // sorted like those of the other two ways.
        for (const RecordPtr &r : pending.insertedObjects()) {
            if (p.evaluate(*r))
                evaluated.append(r->stringValue("noteid"));
        }
        evaluated.sort();
        EXPECT_EQ(evaluated, c.expected) << "Predicate::evaluate";
    }
    // Counted from the file by its path, after the cases whose values contain quotes and SQL text:
    // the table still exists and has its five rows.
    EXPECT_EQ(rawCount(path, "e_Note"), 5) << "no value ever changed the store";
}

// Failures come in two kinds. Text that cannot be read as a predicate, or does not fit its
// arguments, gives InvalidPredicate. Text that reads well but does not suit the entity gives
// InvalidRequest, which only the fetch can tell, as fromFormat() is not told the entity.
TEST(StorePredicate, BadFormatsAndKeysFailTheFetchCleanly)
{
    using Code = StoreError::Code;
    struct Bad
    {
        const char *why;
        const char *format;
        QVariantList args;
        Code code;
    };
    // The last seven rows are well formed. They name a key the entity lacks, use an operator the
    // attribute or its right side does not allow, or compare two values with no key.
    const Bad bad[] = {
        { "missing right side", "title = ", {}, Code::InvalidPredicate },
        { "missing argument", "title = %@", {}, Code::InvalidPredicate },
        { "too many arguments", "title = %@", { "a", "b" }, Code::InvalidPredicate },
        { "unbalanced parenthesis", "(title = 'a'", {}, Code::InvalidPredicate },
        { "trailing text", "title = 'a' extra", {}, Code::InvalidPredicate },
        { "unterminated text", "title = \"abc", {}, Code::InvalidPredicate },
        { "unknown modifier", "title CONTAINS[x] 'a'", {}, Code::InvalidPredicate },
        { "unknown key", "nosuch = 1", {}, Code::InvalidRequest },
        { "hostile %K is only ever a key name", "%K = 1", { "title\" OR 1=1 --" }, Code::InvalidRequest },
        { "key paths are not keys", "topic.title = 'a'", {}, Code::InvalidRequest },
        { "archived values allow nil tests only", "notes CONTAINS 'x'", {}, Code::InvalidRequest },
        { "CONTAINS needs text", "zindex CONTAINS '1'", {}, Code::InvalidRequest },
        { "IN needs a list", "title IN 'abc'", {}, Code::InvalidRequest },
        { "a comparison needs a key", "1 = 1", {}, Code::InvalidRequest },
    };
    auto coordinator = openStore(newStorePath());
    Context ctx(coordinator, Context::MergePolicy::StoreWins);
    // One saved note makes an empty answer mean something: in an empty store, a fetch that ran
    // would be empty too.
    addNote(ctx, "n1", "t1");
    ASSERT_TRUE(ctx.save());
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.why);
        StoreError error;
        const auto rows = ctx.fetchDictionaries(noteIds(Predicate::fromFormat(b.format, b.args)), &error);
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_EQ(error.code, b.code) << error.message.toStdString();
        // count() answers -1 for a refused fetch, which keeps 0 free for a fetch that ran and
        // matched nothing. It also has to cope without an error to fill in.
        EXPECT_EQ(ctx.count(FetchRequest("Note", Predicate::fromFormat(b.format, b.args))), -1);
    }
}

// format() takes its arguments directly where fromFormat() takes a list, so each kind of C++ value
// has to turn into the right predicate value. The record is evaluated while still unsaved.
TEST(StorePredicate, FormatTakesTextLiteralsNilAndQtValues)
{
    RecordPtr r;
    auto coordinator = openStore(newStorePath());
    Context ctx(coordinator, Context::MergePolicy::StoreWins);
    r = addNote(ctx, "n1", "t1", "abc");
    // nullptr stands for nil here, and the test sets no body on the note, so the second half
    // holds.
    EXPECT_TRUE(Predicate::format("title = %@ AND body = %@", "abc", nullptr).evaluate(*r));
    EXPECT_TRUE(Predicate::format("noteid IN %@", QStringList { "n1" }).evaluate(*r));
    EXPECT_TRUE(Predicate::format("title = %@", QVariant("abc")).evaluate(*r));
}

// The parenthesis and NOT texts are well formed, so depth alone is the reason to refuse them. The
// run of opening braces is never closed and would be invalid at any length; there the point is
// that parsing comes back with an answer.
TEST(StorePredicate, DeepNestingIsRefusedNotACrash)
{
    const QString format = QString("(").repeated(5000) + "title = 'a'" + QString(")").repeated(5000);
    EXPECT_FALSE(Predicate::fromFormat(format).isValid());
    EXPECT_FALSE(Predicate::fromFormat("title IN " + QString("{").repeated(100000)).isValid())
        << "found by fuzzing";
    EXPECT_FALSE(Predicate::fromFormat(QString("NOT ").repeated(100000) + "title = 'a'").isValid());
}

// Long AND and OR chains run in SQL and in memory up to the bound; past it the fetch fails with an
// error instead of answering nothing or overflowing a stack.
TEST(StorePredicate, LongChainsWorkUpToTheBoundAndFailClearlyPastIt)
{
    auto coordinator = openStore(newStorePath());
    ASSERT_TRUE(coordinator);
    Context ctx(coordinator, Context::MergePolicy::InMemoryWins);
    // This note satisfies both terms that chain() alternates, and the next one satisfies neither.
    // AND and OR chains of any length therefore count exactly one.
    addNote(ctx, "match", "t", "alpha beta");
    addNote(ctx, "other", "t", "gamma");
    ASSERT_TRUE(ctx.save());
    // Alternates two terms: three of them joined with " AND " give noteid = 'match' AND title
    // CONTAINS 'beta' AND noteid = 'match'.
    const auto chain = [](int terms, const char *join) {
        QStringList parts;
        for (int i = 0; i < terms; ++i)
            parts.append(i % 2 ? "title CONTAINS 'beta'" : "noteid = 'match'");
        return parts.join(QLatin1String(join));
    };
    struct Case
    {
        int terms;
        const char *join;
        qint64 expected; // -1: refused
        const char *why;
    };
    // The cases at the bound use kMaxPredicateTerms itself, so they move with it when it changes.
    // The 1000-term case keeps its meaning only while the bound is at least that high.
    const Case kCases[] = {
        { 1, " AND ", 1, "a single term" },
        { 85, " AND ", 1, "nested two at a time, 85 terms overflowed SQLite's parser" },
        { 1000, " AND ", 1, "SQLite's expression depth limit is 1000" },
        { kMaxPredicateTerms, " AND ", 1, "the bound itself runs" },
        { kMaxPredicateTerms, " OR ", 1, "OR chains alike" },
        { kMaxPredicateTerms + 1, " AND ", -1, "one term past the bound is an error" },
        { 20000, " && ", -1, "far past the bound: an error, not a stack overflow" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const Predicate predicate = Predicate::fromFormat(chain(c.terms, c.join));
        // A chain past the bound is already invalid when parsed; the count below then has to pass
        // that on as -1 with an error.
        EXPECT_EQ(predicate.isValid(), c.expected >= 0);
        StoreError error;
        EXPECT_EQ(ctx.count(FetchRequest("Note", predicate), &error), c.expected);
        EXPECT_EQ(error.isError(), c.expected < 0) << error.message.toStdString();
        if (c.expected >= 0) {
            // The in-memory path: a pending change of the entity moves the fetch there.
            addNote(ctx, "pending", "t", "zeta");
            // The pending note matches neither term, so the answer stays at one record, now found
            // in memory.
            EXPECT_EQ(ctx.fetchObjects(FetchRequest("Note", predicate)).size(), 1);
            // Drops the pending note, so the next case starts with a count in SQL again; left in
            // place, it would send that count down the in-memory path too.
            ctx.rollback();
        }
    }
}
