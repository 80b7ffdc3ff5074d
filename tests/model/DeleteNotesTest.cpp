/*
 * Checks what a deletion removes, repairs and leaves among notes, parents, leaders, media rows,
 * review rows and a notebook's hashtag list. Each test sets up records through the query fixture,
 * calls the tool's delete or clean-up methods and looks up the survivors by id or key. Notes share
 * media through media_list, so deleting a note takes a media row only when no other note lists it.
 */
#include "QueryFixture.h"

#include "model/CvUndoManager.h"

namespace {

class DeleteNotes : public modeltest::QueryFixture
{
protected:
    const QString kM1 = QString(32, QLatin1Char('1'));
    const QString kM2 = QString(32, QLatin1Char('2'));
    bool exists(const QString &id) { return tool()->getNoteFromId(id) != nullptr; }
    void media(const QString &key) { insert("Media", { { "md5", key }, { "data", QByteArray("x") } }); }
};

} // namespace

TEST_F(DeleteNotes, CleansParentsMergesMediaAndReviewRows)
{
    note("P", "T1", { { "mindlinks", "N|x" } });
    // Each key in media_list is followed by '-', the last one included.
    note("N", "T1", { { "mindlinks", "kid" }, { "media_list", kM1 + "-" + kM2 + "-" } });
    note("kid", "T1");
    note("member", "T1", { { "groupnoteid", "N" } });
    note("other", "T1", { { "media_list", kM2 + "-" } });
    media(kM1);
    media(kM2);
    // Gives N a review row and saves it, so the due-date checks below have something that must
    // disappear.
    ASSERT_TRUE(tool()->studyNote("N", 1));
    ASSERT_TRUE(tool()->savedb());

    tool()->deleteBookNote("N");
    EXPECT_FALSE(exists("N"));
    EXPECT_FALSE(exists("member")) << "merged members go as records";
    EXPECT_TRUE(exists("kid")) << "children stay, without a parent";
    EXPECT_EQ(tool()->getNoteFromId("P")->string("mindlinks"), "x");
    EXPECT_FALSE(tool()->hasMedia(kM1)) << "used only by the deleted note";
    EXPECT_TRUE(tool()->hasMedia(kM2)) << "still listed by another note";
    EXPECT_FALSE(tool()->getDueDateOfNote("N").isValid()) << "pending review rows go with the note";
    EXPECT_TRUE(tool()->getDueNotes("").isEmpty());
    EXPECT_TRUE(tool()->getTopicFromId("T1")->syncdirty());
}

TEST_F(DeleteNotes, MemberLeavesItsLeader)
{
    note("L", "T1",
        { { "notes",
            QVariantList { QVariantMap { { "type", "LinkNote" }, { "noteid", "M" } },
                QVariantMap { { "type", "TextNote" }, { "text", "keep" } } } } });
    note("M", "T1", { { "groupnoteid", "L" } });
    tool()->deleteBookNote("M");
    ASSERT_TRUE(exists("L"));
    // The LinkNote naming M is taken out of the leader's list, and the text item moves up to index
    // 0.
    const QVariantList items = tool()->getNoteFromId("L")->listValue("notes");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toMap().value("text").toString(), "keep");
}

TEST_F(DeleteNotes, TreeKeepsOtherAuthorsAndEndsOnCycles)
{
    // root belongs to B and stays, yet its children are still visited. loop points back at root,
    // so the walk must also end on a cycle.
    note("root", "T1", { { "author", "B" }, { "mindlinks", "a|free|loop" } });
    note("a", "T1", { { "author", "A" } });
    note("free", "T1");
    note("loop", "T1", { { "author", "A" }, { "mindlinks", "root" } });
    tool()->deleteBookNoteTree("root", "A");
    EXPECT_TRUE(exists("root"));
    EXPECT_FALSE(exists("a"));
    EXPECT_FALSE(exists("free")) << "notes without an author go";
    EXPECT_FALSE(exists("loop"));
    EXPECT_EQ(CvUndoManager::sharedInstance()->refCount(), 0) << "every undo group closed";
}

TEST_F(DeleteNotes, MediaRemovalRules)
{
    media(kM1);
    media(kM2);
    tool()->removeMedias({ kM1, "", kM2 });
    EXPECT_FALSE(tool()->hasMedia(kM1));
    EXPECT_TRUE(tool()->hasMedia(kM2)) << "an empty entry ends the walk";

    note("user", "T1", { { "media_list", kM2 + "-" } });
    // Each number is padded to 32 characters and its zeros become a's, so 10 ends in "1a" and the
    // 120 keys stay distinct. None equals kM2, the one key a note lists.
    for (int i = 0; i < 120; ++i)
        media(QString("%1").arg(i, 32, 10, QLatin1Char('0')).replace('0', 'a'));
    tool()->clearUnusedMedias();
    EXPECT_FALSE(main()->hasChanges()) << "saved at the end";
    EXPECT_EQ(main()->count(store::FetchRequest("Media")), 1);
    EXPECT_TRUE(tool()->hasMedia(kM2));
}

TEST_F(DeleteNotes, HashtagRecountMatchesTagsLiterallyAndWordBounded)
{
    tool()->getTopicFromId("T1")->setString("hashtags", "#a #b #[ #a.b #idea #c");
    // #B keeps #b because case is ignored, and the full stop ends #c. #[ is dropped although the
    // text has it: '[' and the following space are both non-word characters, so no word boundary
    // lies between them.
    note("n1", "T1", { { "notes_text", "x #B y #[ and #ideas #c." } });
    note("n2", "T1", { { "notes_text", "#axb" } });
    tool()->clearHashtagsOfTopic("T1");
    EXPECT_EQ(tool()->getTopicFromId("T1")->string("hashtags"), "#b #c")
        << "#a.b is no pattern matching #axb; #idea does not occur inside #ideas; #[ compiles";
    note("n3", "T2");
    tool()->getTopicFromId("T2")->setString("hashtags", "#gone");
    tool()->clearHashtagsOfTopic("T2");
    // With no tag left the field becomes nil, not an empty string.
    EXPECT_TRUE(tool()->getTopicFromId("T2")->isNil("hashtags"));
}
