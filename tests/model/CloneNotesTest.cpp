/*
 * Checks how notes are copied from one notebook into another together with their child,
 * merged-note and text-link references. Each test builds source notes under S, saves them, clones
 * into D and reads the copies back by returned id or by a query. The fixture turns ids into
 * records and builds the items of a note's comment list.
 */
#include "MovingTestSupport.h"

#include "model/CvBookNote.h"

namespace {

class CloneNotes : public movingtest::MovingTest
{
protected:
    std::shared_ptr<CvBookNote> n(const QString &id) { return store::recordCast<CvBookNote>(liveNote(id)); }
    static QVariantMap text(const QString &t) { return { { "type", "TextNote" }, { "text", t } }; }
    static QVariantMap link(const QString &id) { return { { "type", "LinkNote" }, { "noteid", id } }; }
    QString firstText(const QString &id)
    {
        // value(0) of an empty list is an invalid QVariant, so a note without comments gives an
        // empty string and no out-of-range access.
        return n(id)->value("notes").toList().value(0).toMap().value("text").toString();
    }
};

TEST_F(CloneNotes, SubtreesMergedNotesAndLinksPointAtTheCopies)
{
    insert("Topic", { { "topicid", "S" }, { "localbookmd5", QString(32, 'b') } });
    insert("Topic", { { "topicid", "D" }, { "localbookmd5", QString(32, 'm') }, { "mindlinks", "root" } });
    // C2 hangs under both P and C1, and "missing" has no record, so one subtree covers a shared
    // child and a dangling id. Only P gets the key of 32 x's, which later finds its copy.
    note("P", "S",
        { { "mindlinks", "C1|missing|C2" }, { "bookmd5", QString(32, 'x') },
            { "notes",
                QVariantList {
                    link("M"), text("see revuvivudivud://note/C2 and revuvivudivud://note/C1") } } });
    note("C1", "S", { { "mindlinks", "C2" } });
    note("C2", "S");
    note("M", "S", { { "groupnoteid", "P" } });
    note("Q", "S", { { "notes", QVariantList { text("to revuvivudivud://note/outside") } } });
    // The two notes are each other's child, so a walk that forgot what it had copied would not
    // end.
    note("loop", "S", { { "mindlinks", "loop2" } });
    note("loop2", "S", { { "mindlinks", "loop" } });
    save();

    // C2 is requested directly and also reached through P; C1, M and loop2 come only through other
    // notes.
    const QStringList ids = tool()->cloneNotes({ n("P"), n("C2"), n("Q"), n("loop") }, "D");
    const QSet<QString> unique(ids.cbegin(), ids.cend());
    EXPECT_EQ(unique.size(), ids.size()) << "each copy once";
    EXPECT_EQ(ids.size(), 7) << "P, C1, C2 (shared child copied once), M, Q, loop, loop2";
    EXPECT_EQ(count("BookNote", "topicid = %@", { "D" }), 7);

    const auto copies = main()->fetchObjects(store::FetchRequest(
        "BookNote", store::Predicate::format("topicid = %@ and bookmd5 = %@", "D", QString(32, 'x'))));
    ASSERT_EQ(copies.size(), 1);
    const auto p = store::recordCast<CvBookNote>(copies.first());
    // Child order is kept: children[0] is the copy of C1 and children[1] the copy of C2, which the
    // checks below build on.
    const QStringList children = p->value("mindlinks").toString().split('|');
    ASSERT_EQ(children.size(), 2) << "the missing child is passed over";
    EXPECT_EQ(n(children[0])->value("mindlinks").toString(), children[1]) << "C1's copy names C2's copy";
    const QVariantList comments = p->value("notes").toList();
    const QString mergedCopy = comments[0].toMap().value("noteid").toString();
    EXPECT_NE(mergedCopy, "M");
    EXPECT_EQ(n(mergedCopy)->value("groupnoteid").toString(), p->noteid())
        << "merged copy follows its leader's copy";
    EXPECT_EQ(comments[1].toMap().value("text").toString(),
        "see revuvivudivud://note/" + children[1] + " and revuvivudivud://note/C1")
        << "only the first link of a text is rewritten";
    EXPECT_TRUE(p->notes_text().contains("revuvivudivud://note/" + children[1] + " and"))
        << "the derived text is recomputed from the rewritten link";
    EXPECT_EQ(tool()->getTopicFromId("D")->value("mindlinks").toString(), "root") << "root list unchanged";
    // P's book joins the book list of D, while D's own localbookmd5, the m's, is not listed there.
    EXPECT_TRUE(tool()->getTopicFromId("D")->value("booklist").toString().contains(QString(32, 'x')));
    EXPECT_FALSE(tool()->getTopicFromId("D")->value("booklist").toString().contains(QString(32, 'm')));
    EXPECT_EQ(count("BookNote", "noteid = %@", { "P" }), 1) << "the source stays";
}

TEST_F(CloneNotes, SingleCloneKeepsTextLinksOnTheSources)
{
    note("A", "S",
        { { "mindlinks", "B" }, { "notes", QVariantList { text("revuvivudivud://note/B") } },
            { "evernoteid", "e" }, { "usn", 4 } });
    note("B", "S");
    save();
    const QStringList ids = tool()->cloneNote(n("A"), "D");
    ASSERT_EQ(ids.size(), 2);
    // Unlike cloneNotes, cloneNote leaves the link on the source B even though B is copied too.
    EXPECT_EQ(firstText(ids[0]), "revuvivudivud://note/B");
    EXPECT_FALSE(n(ids[0])->value("evernoteid").isValid());
    EXPECT_FALSE(n(ids[0])->value("usn").isValid());
    EXPECT_EQ(n(ids[1])->value("mindlinks").toString(), "")
        << "a copy without children has an empty child list";
}

} // namespace
