// The note line entries of the visible pages: anchors in the paged layout, one entry per card
// note (the one nearer the middle of the view), link keys, and links never merged.
#include "model/ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "reader/NoteLineEntryList.h"

namespace {

class NoteLineEntryListTest : public modeltest::StoreTest
{
protected:
    // Makes the record in the main context and does not save it; the entries need no more than its
    // noteid.
    std::shared_ptr<CvBookNote> note(const QString &noteid)
    {
        auto n = store::recordCast<CvBookNote>(main()->insertNewObject(QStringLiteral("BookNote")));
        n->setNoteid(noteid);
        return n;
    }
    // Writes an entry as key@pos,xoff. The position is the anchor's y, and the offset is the
    // anchor's x less the width given to addNote.
    static QStringList summary(const QList<NoteLineEntry> &entries)
    {
        QStringList out;
        for (const NoteLineEntry &e : entries)
            out << QStringLiteral("%1@%2,%3").arg(e.key, QString::number(e.pos), QString::number(e.xoff));
        return out;
    }
};

} // namespace

TEST_F(NoteLineEntryListTest, PagedAnchorsShiftByWholeViewsAroundTheCurrentPage)
{
    const QRectF frame(0, 0, 800, 1000);
    struct Case
    {
        const char *why;
        QPointF content;
        QPointF anchor;
    };
    // Pages lie side by side, each 800 wide, and are turned into a vertical distance from page 3.
    // Content x 1000 is 200 into page 2, one page back, so y is 300 - 1000 = -700. Content x 2500
    // is 100 into page 4, one page on, so y is 50 + 1000 = 1050.
    const Case cases[] = {
        { "a note on page 2 seen from page 3 sits one view height above", { 1000, 300 }, { 200, -700 } },
        { "a note on the current page keeps its place", { 1700, 300 }, { 100, 300 } },
        { "a note on page 4 sits one view height below", { 2500, 50 }, { 100, 1050 } },
        { "two pages back: two heights up", { 10, 300 }, { 10, -1700 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NoteLineEntryList::pagedAnchor(c.content, frame, 3), c.anchor);
    }
    // The entry of the first case: pos -700, xoff 200 - 800.
    NoteLineEntryList list(1000);
    list.addNote(note("N1"), NoteLineEntryList::pagedAnchor({ 1000, 300 }, frame, 3), 800);
    EXPECT_EQ(summary(list.entries()), QStringList { "N1@-700,-600" });
}

TEST(NoteLineEntryListAnchor, ANoteAnchorsAtItsPassagesStartOnEachPage)
{
    // Page coordinates, y upwards: a piece's top left corner is (x, y + height).
    const SelectionPiece first { 2, QRectF(72, 600, 400, 14), {}, {} };
    // Its top is 580 + 14 = 594, below the first line's 614, so the passage starts at the first
    // piece.
    const SelectionPiece second { 2, QRectF(72, 580, 250, 14), {}, {} };
    const SelectionPiece next { 3, QRectF(80, 700, 300, 14), {}, {} };
    struct Case
    {
        const char *why;
        SelectionPieces pieces;
        int page;
        std::optional<QPointF> anchor;
    };
    // The page number filters the pieces before the start is taken. A passage from page 2 to 3
    // therefore has an anchor on each, and on page 3 it is 700 + 14 = 714.
    const Case cases[] = {
        { "a passage of two lines: its first line's top left corner", { first, second }, 2,
            QPointF(72, 614) },
        { "over two pages, page 3 shows the start of its own part", { first, next }, 3, QPointF(80, 714) },
        { "no piece on the page: no anchor", { first, second }, 4, std::nullopt },
        { "no pieces at all (no selection list): no anchor", {}, 2, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NoteLineEntryList::passageStart(c.pieces, c.page), c.anchor);
    }
}

TEST_F(NoteLineEntryListTest, ANoteShownTwiceKeepsTheEntryNearerTheMiddle)
{
    struct Case
    {
        const char *why;
        qreal first, second;
        QStringList entries;
    };
    // The view is 1000 high, so its middle is 500. Position 900 is 400 away and 480 only 20, so
    // 480 stays in either order. Positions 400 and 600 are both 100 away, and then the later call
    // replaces the earlier.
    const Case cases[] = {
        { "the later anchor is nearer the middle: it replaces the first", 900, 480, { "M@480,0", "O@10,0" } },
        { "the earlier anchor is nearer: the later one is dropped", 480, 900, { "M@480,0", "O@10,0" } },
        { "a tie: the later one wins", 400, 600, { "M@600,0", "O@10,0" } },
    };
    const auto twice = note("M"), other = note("O");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        NoteLineEntryList list(1000);
        list.addNote(twice, { 800, c.first }, 800);
        // Added between the two calls for the same note, so the earlier entry must be found by its
        // key and not just as the last one in the list.
        list.addNote(other, { 800, 10 }, 800);
        list.addNote(twice, { 800, c.second }, 800);
        QStringList got = summary(list.entries());
        // Sorted because the place of a replaced entry in the list is not what this test settles.
        got.sort();
        EXPECT_EQ(got, c.entries);
    }
    NoteLineEntryList list(1000);
    // Without a noteid there is no key to merge or look up by, so the note is skipped.
    list.addNote(note(QString()), { 800, 10 }, 800);
    EXPECT_TRUE(list.entries().isEmpty()) << "a note without noteid makes no entry";
}

TEST_F(NoteLineEntryListTest, LinksAreKeyedByPageAndTruncatedRectangleAndNeverMerged)
{
    // Each number is cut off, not rounded: 100.6 gives 100 and 50.9 gives 50.
    EXPECT_EQ(NoteLineEntryList::linkKey(12, QRectF(100.6, 200.2, 50.9, 10.5)), "12|100|200|50|10");
    const PageLink link { PageLink::Type::ScrollTo, 3, {}, QRectF(100.6, 200.2, 50.9, 10.5) };
    NoteLineEntryList list(1000);
    list.addLink(link, 12, { 700, 250 }, 800);
    // Same link and page, so the same key, but another anchor. A note added twice like this would
    // be reduced to one entry.
    list.addLink(link, 12, { 700, 260 }, 800);
    const QList<NoteLineEntry> entries = list.entries();
    ASSERT_EQ(entries.size(), 2) << "the same link twice gives two entries";
    const NoteLineEntry &first = entries.first();
    EXPECT_EQ(first.key, "12|100|200|50|10");
    EXPECT_TRUE(first.isLink());
    EXPECT_EQ(first.link.key, "12|100|200|50|10") << "the link copy carries its key";
    EXPECT_EQ(first.link.type, NoteLineLink::Type::ScrollTo);
    EXPECT_EQ(first.link.pageNo, 3);
    // Only the key is truncated; the link's rectangle keeps its fractions.
    EXPECT_EQ(first.link.rect, link.rect);
    // The anchor's x 700 less the width 800.
    EXPECT_FLOAT_EQ(first.xoff, -100);
}
