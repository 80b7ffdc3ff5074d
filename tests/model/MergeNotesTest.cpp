/*
 * Checks how notes are merged into a leader and released again, and how links between notes are
 * read, counted and refreshed. A merge has two sides that must agree: the leader's item list names
 * the member, and the member's groupnoteid names the leader. The tests build notes through the
 * fixture, change them through the note's own methods and then look them up again by id, since
 * merging, unmerging and clearing a list can delete or re-create records. Later tests cover group
 * cycles written straight into the records, and a second store that uses the same ids.
 */
#include "QueryFixture.h"

namespace {

// An entry in more replaces a default of the same key, and it can add fields such as noteid, which
// marks the note an item was taken from.
QVariantMap textItem(const QString &text, const QVariantMap &more = {})
{
    QVariantMap item { { "type", "TextNote" }, { "text", text } };
    item.insert(more);
    return item;
}

QVariantMap linkItem(const QString &id)
{
    return { { "type", "LinkNote" }, { "noteid", id } };
}

// The values plus a place in book A.
QVariantMap placed(QVariantMap values)
{
    // A member with these two fields outlives a merge as a hidden record; without them it is
    // deleted and only its items remain in the leader.
    values.insert("startpage", 3);
    values.insert("bookmd5", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    return values;
}

class MergeNotes : public modeltest::QueryFixture
{
protected:
    std::shared_ptr<CvBookNote> get(const QString &id) { return tool()->getNoteFromId(id); }
    // The note's items as (type, noteid, text) lines, for compact comparisons.
    QStringList shape(const QString &id)
    {
        QStringList out;
        // A missing note gives an empty list, the same as a note without items, so tests that care
        // about the difference also check get.
        const auto n = get(id);
        for (const QVariant &v : n ? n->notes() : QVariantList()) {
            const QVariantMap m = v.toMap();
            // A text item carries text and a link item q_htext, so joining the two shows whichever
            // is there. A merged comment reads TextNote/M/c1, one of the note's own TextNote//c1.
            out.append(QStringList { m.value("type").toString(), m.value("noteid").toString(),
                m.value("text").toString() + m.value("q_htext").toString() }
                           .join(QLatin1Char('/')));
        }
        return out;
    }
};

} // namespace

TEST_F(MergeNotes, MergeAndUnmergeRoundTrip)
{
    struct Case
    {
        const char *why;
        bool memberHasPlace;
        bool leaderHasExcerpt;
        QStringList merged; // leader's items after the merge
        bool memberKept; // the member record survives the merge
        bool leaderKept; // the leader survives the unmerge
    };
    // The title comes first as a text item, then the link with the excerpt if the member has a
    // place, then the comments, each tagged with the member's id. The free member in the last case
    // gets no link item, so its excerpt mx is not carried over.
    const Case cases[] = {
        { "excerpt member stays hidden behind a leader of its own", true, true,
            { "TextNote/M/Title", "LinkNote/M/mx", "TextNote/M/c1" }, true, true },
        { "a leader with nothing of its own goes when unmerged", true, false,
            { "TextNote/M/Title", "LinkNote/M/mx", "TextNote/M/c1" }, true, false },
        { "free member: no link item, deleted, then re-created from its items", false, true,
            { "TextNote/M/Title", "TextNote/M/c1" }, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QVariantMap lm { { "mindlinks", "x" } };
        if (c.leaderHasExcerpt)
            lm.insert("highlight_text", "lx");
        QVariantMap mm { { "notetitle", "Title" }, { "highlight_text", "mx" }, { "highlight_style", "s2" },
            { "mindlinks", "y|z" }, { "notes", QVariantList { textItem("c1") } } };
        if (c.memberHasPlace)
            mm = placed(mm);
        const auto leader = note("L", "T1", lm);
        leader->addNoteLink(note("M", "T1", mm));

        EXPECT_EQ(shape("L"), c.merged);
        EXPECT_EQ(leader->mindlinks(), "x|y|z");
        EXPECT_EQ(leader->highlight_style(), "s2") << "a leader without a style takes the member's";
        ASSERT_EQ(get("M") != nullptr, c.memberKept);
        if (c.memberKept) {
            EXPECT_EQ(get("M")->groupnoteid(), "L");
            // These fields moved into the leader. Left in the member as well, they would exist
            // twice while the two are merged.
            for (const char *key : { "notes", "notetitle", "mindlinks" })
                EXPECT_TRUE(get("M")->isNil(key)) << key;
        }

        leader->unmergeAllNoteLinks();
        const auto back = get("M");
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->groupnoteid().isNull());
        EXPECT_EQ(back->notetitle(), "Title");
        EXPECT_EQ(back->notes(), QVariantList { textItem("c1") }) << "comments back without their noteid";
        if (!c.memberKept) {
            // The re-created note is built from the leader's items alone, which hold neither style
            // nor page. It therefore gets a fixed style and the leader's book, and its own s2 is
            // gone.
            EXPECT_EQ(back->highlight_style(), "tarnel-annotation1c");
            EXPECT_EQ(back->bookmd5(), leader->bookmd5());
            EXPECT_FALSE(back->startpage().isValid());
        }
        EXPECT_EQ(get("L") != nullptr, c.leaderKept);
        EXPECT_TRUE(shape("L").isEmpty());
        // The cases reuse the ids L and M, so both notes have to go before the next one starts.
        tool()->deleteBookNote("L");
        tool()->deleteBookNote("M");
    }
}

TEST_F(MergeNotes, RefusedMergesChangeNothing)
{
    enum class Leader { OtherNotebook, Itself, OwnMember, MemberOfMember };
    const struct
    {
        const char *why;
        Leader leader;
    } cases[] = {
        { "another notebook", Leader::OtherNotebook },
        { "a note into itself", Leader::Itself },
        { "into its own member: each would be the other's leader", Leader::OwnMember },
        { "into a member of its member: the chain would close", Leader::MemberOfMember },
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The row number gives each case its own ids, so notes from an earlier case cannot take
        // part in a later group.
        const QString m = QStringLiteral("M%1").arg(row), l = QStringLiteral("L%1").arg(row);
        const QString x = QStringLiteral("X%1").arg(row++);
        const auto member = note(m, "T1", placed({ { "notes", QVariantList { textItem("m") } } }));
        // X is a member of M. In the last case L is in turn a member of X, so the leaders run L,
        // X, M, and putting M under L would close the circle.
        note(x, "T1", { { "groupnoteid", m } });
        std::shared_ptr<CvBookNote> leader = member;
        if (c.leader == Leader::OtherNotebook)
            leader = note(l, "T2");
        else if (c.leader == Leader::OwnMember)
            leader = note(l, "T1", { { "groupnoteid", m } });
        else if (c.leader == Leader::MemberOfMember)
            leader = note(l, "T1", { { "groupnoteid", x } });
        leader->addNoteLink(member);
        EXPECT_EQ(shape(m), QStringList { "TextNote//m" });
        EXPECT_TRUE(member->groupnoteid().isNull());
        // When the note was to be merged into itself there is no separate leader to look at;
        // otherwise the refused leader must have no items.
        EXPECT_TRUE(leader == member || shape(l).isEmpty());
    }
}

TEST_F(MergeNotes, MergingIntoANoteAlreadyMerged)
{
    const auto leader = note("L", "T1", { { "highlight_text", "l" } });
    const auto a = note("A", "T1", placed({ { "highlight_text", "a" } }));
    leader->addNoteLink(a);
    leader->addNoteLink(a);
    EXPECT_EQ(shape("L"), QStringList { "LinkNote/A/a" }) << "merging twice leaves one link";

    // A leader with a member of its own merges into another leader: the member moves with its
    // link and survives (clearing the old leader's list must not release and delete it).
    const auto other = note("K", "T1");
    other->addNoteLink(note("B", "T1", placed({ { "highlight_text", "b" } })));
    // K has no title, excerpt or comments of its own, so just B's link moves to L. B's groupnoteid
    // has to change to L before K's list is cleared, or B would be taken for a dropped member.
    leader->addNoteLink(other);
    EXPECT_EQ(shape("L"), (QStringList { "LinkNote/A/a", "LinkNote/B/b" }));
    ASSERT_TRUE(get("B"));
    EXPECT_EQ(get("B")->groupnoteid(), "L");
    EXPECT_FALSE(get("K")) << "a leader without a place in a book goes once merged";

    // The second call finds no link to A any more and reports false, so the result tells whether
    // anything was removed.
    EXPECT_TRUE(leader->removeNoteLink("A"));
    EXPECT_FALSE(leader->removeNoteLink("A"));
    ASSERT_TRUE(get("A")) << "removing one merge releases the note, never deletes it";
    EXPECT_TRUE(get("A")->groupnoteid().isNull());

    // Replacing the list deletes members whose links are missing from it, unlike removeNoteLink,
    // which sets them free. Callers have to choose between the two.
    leader->setNotesAndUpdateMediaList({});
    EXPECT_FALSE(get("B")) << "a list that drops a link deletes the member";
    EXPECT_TRUE(leader->isNil("notes"));
}

TEST_F(MergeNotes, MergeLinkCyclesEnd)
{
    // From sync: A and B name each other as leader, S is its own leader.
    const auto a = note("A", "T1", { { "groupnoteid", "B" }, { "notes", QVariantList { linkItem("B") } } });
    // The pair is written directly into the records because addNoteLink refuses to build such a
    // circle.
    const auto b = note("B", "T1", { { "groupnoteid", "A" }, { "notes", QVariantList { linkItem("A") } } });
    const auto s = note("S", "T1",
        { { "groupnoteid", "S" },
            { "notes",
                QVariantList { linkItem("S"), textItem("own", { { "noteid", "S" } }),
                    textItem("T", { { "noteid", "S" }, { "istitle", true } }) } } });

    a->addNoteLink(b);
    EXPECT_EQ(shape("A"), QStringList { "LinkNote/B/" }) << "refused: B is A's leader";

    // From A the leaders run to B and back to A. The walk has to stop there, and since it does not
    // meet C, the merge is accepted.
    a->addNoteLink(note("C", "T1", placed({ { "highlight_text", "c" } })));
    EXPECT_EQ(get("C")->groupnoteid(), "A") << "the leader walk ends on the cycle";

    // The link to itself is dropped, the text item loses its noteid and stays, and the item marked
    // istitle goes back into notetitle.
    s->unmergeAllNoteLinks();
    EXPECT_EQ(shape("S"), QStringList { "TextNote//own" }) << "an item taken from itself stays its own";
    EXPECT_EQ(s->notetitle(), "T");
    EXPECT_TRUE(s->groupnoteid().isNull());

    // Clearing A's list deletes B, and B's own list names A. Following that link too would delete
    // the note being edited.
    a->setNotesAndUpdateMediaList({});
    EXPECT_FALSE(get("B"));
    ASSERT_TRUE(get("A")) << "releasing B does not take A down with B's group";
    EXPECT_TRUE(a->groupnoteid().isNull());
    EXPECT_FALSE(get("C")) << "C's link left the list too";

    note("D", "T1", { { "groupnoteid", "E" }, { "notes", QVariantList { linkItem("E") } } });
    note("E", "T1", { { "groupnoteid", "D" }, { "notes", QVariantList { linkItem("D") } } });
    tool()->deleteBookNote("D");
    EXPECT_FALSE(get("D") || get("E")) << "deleting one of a pair takes its member, and ends";
}

TEST_F(MergeNotes, LinkCommentTargetsAndLabels)
{
    struct Case
    {
        const char *why;
        QString text;
        QString target;
        QString label;
    };
    // The label is the text with the note urls cut out and the ends trimmed. In the first case the
    // spaces on both sides of the url stay, hence the two between see and here. In the last case
    // the url is cut from the label although it names no target, so only _c remains.
    const Case cases[] = {
        { "url with a label around it", " see revuvivudivud://note/AB-12 here\n", "AB-12", "see  here" },
        { "first of two urls is the target", "revuvivudivud://note/x1 revuvivudivud://note/x2", "x1", "" },
        { "other app urls are no note link", "revuvivudivud://notebook/T1", {},
            "revuvivudivud://notebook/T1" },
        { "no scheme at all", "note/AB", {}, "note/AB" },
        { "the id ends at a character outside the id set", "revuvivudivud://note/ab.c", "ab", ".c" },
        { "a word character right after the id: no boundary, no link", "revuvivudivud://note/ab_c", {},
            "_c" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CvBookNote::linkTarget(c.text), c.target);
        // QString treats null and empty as equal, so the comparison above cannot tell no target
        // from an empty one.
        EXPECT_EQ(CvBookNote::linkTarget(c.text).isNull(), c.target.isNull());
        EXPECT_EQ(CvBookNote::linkLabel(c.text), c.label);
    }
}

TEST_F(MergeNotes, LinksAddedRemovedListed)
{
    note("T", "T1", { { "highlight_text", "target text" } });
    note("P", "T1", { { "highlight_pic", QVariantMap { { "paint", "p" } } } });
    const auto n = note("N", "T1", { { "mindlinks", "" } });
    const QVariantMap complex { { "type", "PaintNote" }, { "paint", "q" },
        { "multiquestionindices", QVariantList { 1 } } };
    n->setNotes(
        { textItem("see revuvivudivud://note/T"), textItem("plain"), textItem("again revuvivudivud://note/T"),
            textItem("see revuvivudivud://note/T"), textItem("revuvivudivud://note/gone") },
        complex);
    EXPECT_EQ(n->questionIndex(), 3 + 5) << "the complex item's part number";
    EXPECT_EQ(n->linkNotes(),
        (QList<QVariantMap> { { { "noteid", "T" }, { "linktext", "see" } },
            { { "noteid", "T" }, { "linktext", "again" } }, { { "noteid", "gone" }, { "linktext", "" } } }))
        << "one entry per distinct pair";
    // Items are counted here, not distinct pairs: the three links to T, including the repeated
    // one, give 3. The plain text, the link to the missing note and the complex item give the
    // other 3.
    EXPECT_EQ(n->linkAndCommentCount(), (QVariantMap { { "commentCount", 3 }, { "linkCount", 3 } }))
        << "a link to a deleted note counts as a comment; so does the complex item";

    // A text item that links to an existing note becomes a link item with that note's current
    // excerpt, and the label see is dropped. Without a target the item comes back unchanged.
    EXPECT_EQ(CvBookNote::transLinkNote(n->notes()[0].toMap()),
        (QVariantMap { { "type", "LinkNote" }, { "noteid", "T" }, { "q_htext", "target text" } }));
    const QVariantMap toPicture = textItem("revuvivudivud://note/P");
    EXPECT_EQ(CvBookNote::transLinkNote(toPicture).value("q_hpic"), (QVariantMap { { "paint", "p" } }));
    const QVariantMap toNothing = textItem("revuvivudivud://note/gone");
    EXPECT_EQ(CvBookNote::transLinkNote(toNothing), toNothing);

    // An empty label removes the old one and leaves the bare url, while a new label is put in
    // front of it. Only the first item that links to the note changes.
    EXPECT_TRUE(n->annotateLink("T", ""));
    EXPECT_EQ(CvBookNote::itemText(n->notes()[0].toMap()), "revuvivudivud://note/T") << "empty label";
    EXPECT_TRUE(n->annotateLink("gone", "lost"));
    EXPECT_EQ(CvBookNote::itemText(n->notes()[4].toMap()), "lost revuvivudivud://note/gone");
    EXPECT_TRUE(n->removeLink("T"));
    EXPECT_EQ(CvBookNote::itemText(n->notes()[0].toMap()), "plain") << "only the first link to T goes";
    EXPECT_FALSE(n->removeLink("nowhere"));
    EXPECT_FALSE(note("E", "T1")->removeLink("T")) << "no items, no change";

    const auto k = note("K", "T1", { { "mindlinks", "a||b" } });
    k->setNotes({ textItem("revuvivudivud://note/T") });
    // The links are the two child entries a and b of mindlinks plus the one link to T.
    EXPECT_EQ(k->linkAndCommentCount().value("linkCount"), 3) << "empty child entries name no child";

    n->setNotes({}, {});
    EXPECT_TRUE(n->isNil("notes"));
    EXPECT_EQ(n->questionIndex(), 8) << "no complex item leaves the question part";
}

TEST_F(MergeNotes, RefreshNotelinksCopiesCurrentExcerpts)
{
    note("A", "T1", { { "highlight_text", "new a" } });
    const QVariantMap stale { { "type", "LinkNote" }, { "noteid", "A" }, { "q_htext", "old" },
        { "html", "<b>old</b>" }, { "rtf", QByteArray("{}") } };
    const QVariantMap dangling { { "type", "LinkNote" }, { "noteid", "gone" }, { "q_htext", "x" },
        { "q_hpic", QVariantMap { { "paint", "p" } } } };
    const auto n = note("N", "T1", { { "notes", QVariantList { stale, dangling, textItem("c") } } });
    EXPECT_TRUE(n->hasMerged());
    n->refreshNotelinks();
    // The excerpt is taken from A again, and html and rtf are dropped because they belonged to the
    // old text. The link to the missing note stays but loses its copied text and picture.
    const QVariantMap fresh { { "type", "LinkNote" }, { "noteid", "A" }, { "q_htext", "new a" } };
    EXPECT_EQ(n->notes(), (QVariantList { fresh, linkItem("gone"), textItem("c") }));
    EXPECT_EQ(n->media_list(), "") << "the stale picture copy left the media list";
    EXPECT_FALSE(note("F", "T1", { { "notes", QVariantList { textItem("c") } } })->hasMerged());
}

TEST_F(MergeNotes, NotesOfAnotherStoreWorkInTheirOwnStore)
{
    // A package store whose notes reuse ids of the main store: every lookup, re-creation and
    // deletion must stay in the store of the note the operation runs on.
    const QString path = QString::fromStdString(vltest::makeTempDir("pkg")) + "/package.vellorances";
    store::StoreError error;
    auto coordinator = store::StoreCoordinator::open(m_services->managedObjectModel(), path, {}, &error);
    ASSERT_TRUE(coordinator) << error.message.toStdString();
    auto package = std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::StoreWins);
    const auto packageTool = CvModelTool::sharedInstanceWith(package);
    // The map is passed by value, so adding the two ids leaves the caller's map alone. The record
    // goes into the package context, not the fixture's main one.
    const auto inPackage = [&](const QString &id, QVariantMap values) {
        values.insert("noteid", id);
        values.insert("topicid", "T1");
        auto record = package->insertNewObject("BookNote");
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            EXPECT_TRUE(record->setValue(it.key(), it.value())) << qPrintable(it.key());
        return store::recordCast<CvBookNote>(record);
    };
    note("M", "T1", { { "notetitle", "main" } });
    note("X", "T1", { { "highlight_text", "only in main" } });
    const auto leader = inPackage("L", { { "highlight_text", "l" } });

    // M has no place in a book, so the merge deletes it. The id also exists in the main store, and
    // a deletion by id in the wrong store would hit that note.
    leader->addNoteLink(inPackage("M", { { "notetitle", "Title" } }));
    EXPECT_FALSE(packageTool->getNoteFromId("M")) << "the free member left the package";
    ASSERT_TRUE(get("M")) << "the main note with the same id stays";
    EXPECT_EQ(get("M")->notetitle(), "main");

    leader->unmergeAllNoteLinks();
    const auto back = packageTool->getNoteFromId("M");
    ASSERT_TRUE(back) << "re-created in the package";
    EXPECT_EQ(back->notetitle(), "Title");
    EXPECT_EQ(get("M")->notetitle(), "main");

    // X exists in the main store only, so the link finds no target in the package and counts as a
    // comment.
    leader->setNotes({ textItem("revuvivudivud://note/X") });
    EXPECT_EQ(leader->linkAndCommentCount(), (QVariantMap { { "commentCount", 1 }, { "linkCount", 0 } }))
        << "a target only the main store holds is no link of a package note";
}
