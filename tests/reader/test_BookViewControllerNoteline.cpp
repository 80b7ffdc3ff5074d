// The reader's note line entries from the notes of its visible pages: one entry per merge group,
// kept by its leader while the leader exists; where a note's card anchors when it has no selection
// list or is a point note; and no entries while the undo manager turns its loop.
#include "reader/ReaderNoteLineFixture.h"

#include "model/CvUndoManager.h"

#include <QCoreApplication>
#include <QMetaObject>

using namespace vltest;

namespace {

using NoteLineEntriesTest = ReaderNoteLineTest;

// The entries of the last hand-over to the note line, by key.
QMap<QString, NoteLineEntry> entriesByKey(const QList<FakeNoteLineLink::Update> &updates)
{
    QMap<QString, NoteLineEntry> out;
    if (updates.isEmpty())
        return out;
    for (const NoteLineEntry &entry : updates.last().entries)
        out.insert(entry.key, entry);
    return out;
}

} // namespace

TEST_F(NoteLineEntriesTest, AMergeGroupGivesOneEntryForItsLeaderAndAMissingLeaderKeepsTheNotesOwn)
{
    const auto leader = bookNote("L", 1);
    const auto member = bookNote("M", 1, "T1", { { "groupnoteid", "L" } });
    const auto orphan = bookNote("O", 1, "T1", { { "groupnoteid", "gone" } });
    page1()->setBookNotes({ member, leader, orphan });
    reader->refreshNoteline(QVariant());
    const auto entries = entriesByKey(updates);
    EXPECT_EQ(entries.keys(), (QStringList { "L", "O" }));
    EXPECT_EQ(entries.value("L").note, leader) << "the member's card is its leader's";
    EXPECT_EQ(entries.value("O").note, orphan);
}

TEST_F(NoteLineEntriesTest,
    AnUndrawnNoteAnchorsOnItsStoredAreaOneWithoutPositionsAtMinusOneAndAPointNoteAtItsPosition)
{
    // Read back from the store (as an undo or a redo does) and not drawn yet: no outline so far.
    const auto undrawn = bookNote("S", 1, "T1",
        { { "startpos", "100,600" }, { "endpos", "300,500" },
            { "highlight_pic", QVariantMap { { "paint", "pic" } } } });
    const auto nowhere = bookNote("N", 1);
    const auto high = bookNote("P1", 1, "T1", { { "startpos", "100,700" }, { "endpos", "100,700" } });
    const auto low = bookNote("P2", 1, "T1", { { "startpos", "100,500" }, { "endpos", "100,500" } });
    page1()->setBookNotes({ undrawn, nowhere, high, low });
    ASSERT_FALSE(undrawn->userData().contains("selLst"));
    reader->refreshNoteline(QVariant());
    const auto entries = entriesByKey(updates);
    ASSERT_EQ(entries.size(), 4);
    const QPointF areaTop = page1()->convertPointTo(page1()->cvtToView(QPointF(100, 600)), reader->view());
    const QPointF areaBottom = page1()->convertPointTo(page1()->cvtToView(QPointF(300, 500)), reader->view());
    const float undrawnPos = entries.value("S").pos;
    EXPECT_GE(undrawnPos, areaTop.y() - 1) << "the card sits beside its area, on the column";
    EXPECT_LE(undrawnPos, areaBottom.y() + 1);
    EXPECT_GE(entries.value("S").xoff, areaTop.x() - 800 - 1);

    // (-1, -1) lies left of page 1's view: the paged layout shifts it one view right and up.
    EXPECT_FLOAT_EQ(entries.value("N").pos, -1 - 600);
    EXPECT_FLOAT_EQ(entries.value("N").xoff, -1);

    const float highPos = entries.value("P1").pos;
    const float lowPos = entries.value("P2").pos;
    const double scale = page1()->bounds().height() / kH;
    EXPECT_NEAR(lowPos - highPos, 200 * scale, 0.01) << "page y grows upward, view y downward";
    const QPointF own = page1()->convertPointTo(page1()->cvtToView(QPointF(100, 700)), reader->view());
    EXPECT_NEAR(highPos, own.y(), 0.01) << "the card anchors at the note's own page point";
}

TEST_F(NoteLineEntriesTest, InsideTheUndoManagersLoopNoEntriesArePosted)
{
    CvUndoManager *undo = CvUndoManager::sharedInstance();
    bool ranInLoop = false;
    undo->beginUndoGroup(QStringLiteral("changeNote"), {});
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            ranInLoop = undo->inRunloop();
            reader->refreshNoteline(QVariant());
        },
        Qt::QueuedConnection);
    undo->endUndoGroup();
    ASSERT_TRUE(ranInLoop) << "closing the group turned the loop with the call in it";
    EXPECT_TRUE(updates.isEmpty());
    reader->refreshNoteline(QVariant());
    EXPECT_EQ(updates.size(), 1) << "after the loop the same call hands the entries over";
}
