// Content dragged onto the outline in a window, over a small notebook ("R": roots a, b, c, d; b with
// children b1 (with b11) and b2): which note the drop goes to, where a note made for it stands in
// the shown and the stored tree, and what the outline draws while the drag hovers (the target's
// blue border, the insertion bar between two rows).
#include "OutlineFixture.h"

#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Uuid.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/FakeNoteEditability.h"

#include <QMimeData>

#include <functional>
#include <memory>

using namespace outlinetest;

namespace {

// One word stands for each row from top to bottom, with a dot for each level of depth: "..b11" is
// b11 at level 2, below b1 at level 1. shownTree and storedTree build the same form, so one string
// can be compared with both.
const QString kTree = QStringLiteral("a b .b1 ..b11 .b2 c d");
// Where the outline lies in its window: drag locations are window coordinates.
constexpr QRectF kFrame { 30, 40, 500, 800 };

enum class Where { Middle, TopEdge, BottomEdge, BelowLastRow, OutsideTable };

// The fixture stores the notebook, shows it in a window and keeps the userInfo of each kDragToNote
// post in drops, which is how a test learns where a drop went. Tests call checkDragging and
// performDragOperation directly with a map from drag(), whose location comes from at().
class OutlineDropsTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        topic("R", { { "mindlinks", "a|b|c|d" } });
        const auto titled = [&](const char *title, QVariantMap more = {}) {
            more.insert("topicid", "R");
            more.insert("notetitle", QString::fromLatin1(title));
            more.insert("mindclose", false);
            return more;
        };
        note("a", 10, titled("Alpha"));
        note("b", 9, titled("Beta", { { "mindlinks", "b1|b2" } }));
        note("b1", 8, titled("Beta one", { { "mindlinks", "b11" } }));
        note("b11", 7, titled("Beta one one"));
        note("b2", 6, titled("Beta two"));
        note("c", 5, titled("Gamma"));
        note("d", 4, titled("Delta"));
        ASSERT_TRUE(tool()->savedb());
        // A note made by a drop gets the id NEW, so the expected trees can name it. A second one
        // would get the same id, which is why the table of cases undoes each new note before the
        // next is made.
        fnd::Uuid::setGeneratorForTesting([] { return QStringLiteral("NEW"); });
        window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 900));
        table = outline(QStringLiteral("R"));
        table->setFrame(kFrame);
        window->addSubview(table);
        observer = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kDragToNote, nullptr, [this](const fnd::Notification &n) { drops.append(n.userInfo()); });
        table->initTemplate();
        table->layoutIfNeeded();
        // The expected trees of the tests build on this one. If it differs, the fatal failure in
        // the setup makes googletest skip the test body.
        ASSERT_EQ(shownTree(), kTree);
    }
    void TearDown() override
    {
        // The handler writes to drops through this, so it has to leave the shared center before
        // the fixture is destroyed.
        fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
        table.reset();
        window.reset();
        // The generator was set by a static call, so without this reset it would go on returning
        // NEW in later tests.
        fnd::Uuid::setGeneratorForTesting({});
        OutlineTest::TearDown();
    }

    QString shownTree() const
    {
        QStringList out;
        // A root has level 0 and gets an empty string of dots, so its bare id is appended.
        for (const auto &row : table->infoLst())
            out.append(QString(row->level, QLatin1Char('.')) + row->note->noteid());
        return out.join(QLatin1Char(' '));
    }
    // The tree the store file holds, in the same form.
    QString storedTree()
    {
        // Reading from a reopened store instead of the live objects makes a change that was never
        // saved show up as a difference.
        const auto context = reopened();
        QHash<QString, QString> links;
        for (const auto &n : context->fetchObjects(store::FetchRequest(QStringLiteral("BookNote"))))
            links.insert(n->value("noteid").toString(), n->value("mindlinks").toString());
        QStringList out;
        // The walk goes depth first: b with "b1|b2" gives b, then .b1 with all below it, then .b2.
        // An id without a stored note is left out, and the level limit of 20 ends the walk should
        // the lists form a loop. It is a std::function because it calls itself.
        std::function<void(const QString &, int)> walk = [&](const QString &id, int level) {
            if (!links.contains(id) || level > 20)
                return;
            out.append(QString(level, QLatin1Char('.')) + id);
            for (const QString &child : links.value(id).split(QLatin1Char('|'), Qt::SkipEmptyParts))
                walk(child, level + 1);
        };
        for (const QString &root :
            topicOnDisk("R")->value("mindlinks").toString().split(QLatin1Char('|'), Qt::SkipEmptyParts))
            walk(root, 0);
        return out.join(QLatin1Char(' '));
    }
    // Rows are looked up by note id because their indexes move with an insertion: c is row 5 of
    // kTree and row 6 once NEW stands before it. An id without a row gives -1.
    int rowOf(const QString &id) const
    {
        for (int i = 0; i < table->infoLst().size(); ++i)
            if (table->infoLst()[i]->note->noteid() == id)
                return i;
        return -1;
    }
    QRectF rectOf(const QString &id) const
    {
        return table->rectForRowAtIndexPath(ui::IndexPath { 0, rowOf(id) });
    }
    // A window point over the row: its middle, 5 points inside its top or bottom edge, 20 points
    // below the last row, or left of the outline.
    QPointF at(const QString &id, Where where) const
    {
        // BelowLastRow and OutsideTable are used with an empty id, which has no row. The empty
        // rectangle keeps rectOf from asking the table for row -1.
        const QRectF r = id.isEmpty() ? QRectF() : rectOf(id);
        QPointF p;
        switch (where) {
        case Where::Middle:
            p = QPointF(200, r.center().y());
            break;
        case Where::TopEdge:
            // Five points has to stay less than the depth of the table's edge band, or the drop
            // would count as one on the row's middle.
            p = QPointF(200, r.top() + 5);
            break;
        case Where::BottomEdge:
            p = QPointF(200, r.bottom() - 5);
            break;
        case Where::BelowLastRow:
            // This relies on d being the last row, as it is in kTree.
            p = QPointF(200, rectOf("d").bottom() + 20);
            break;
        case Where::OutsideTable:
            // This is a window point already, so it skips the conversion below: x 10 is left of
            // the frame's edge at 30, while y 100 lies between its top at 40 and its bottom at
            // 840.
            return QPointF(10, 100);
        }
        // The points so far are in the outline's coordinates, and nullptr asks for the window's:
        // with the frame at x 30, x 200 becomes 230.
        return table->convertPointTo(p, nullptr);
    }
    // A drag's info over `items` at a window point; the data lives as long as the test.
    QVariantMap drag(const QList<QVariantMap> &items, const QPointF &location)
    {
        // The fixture owns the data and hands out a bare pointer. Each call destroys the data of
        // the call before, so an info has to be used before the next one is made.
        mime.reset(ui::Pasteboard::mimeDataForItems(items));
        return ui::DragInfo::make(mime.get(), location, Qt::CopyAction, true);
    }
    static QList<QVariantMap> text()
    {
        return { { { ui::PasteboardType::kUTF8PlainText, QByteArray("quince") } } };
    }
    // The default id x belongs to no note of this notebook. The tests use the link only as a kind
    // of content, and its drop is expected on the row under it.
    static QList<QVariantMap> noteLink(const QString &id = QStringLiteral("x"))
    {
        return { { { ui::PasteboardType::kNoteLink, ("revuvivudivud://note/" + id).toUtf8() } } };
    }
    // The image is a snapshot, so a test takes a new one after each change it wants to see. Its
    // pixels are read at window coordinates.
    QImage shot() { return ui::ViewRenderer().renderToImage(*window); }
    // The ids come in row order and joined by spaces, so comparing with a single id also proves
    // that no second row kept its border. A row for which the table returns no cell is passed
    // over.
    QString bordered() const
    {
        QStringList ids;
        for (int i = 0; i < table->infoLst().size(); ++i) {
            const ui::TableViewCell *cell = table->cellForRowAtIndexPath(ui::IndexPath { 0, i });
            if (cell && cell->layer()->borderWidth() > 0)
                ids.append(table->infoLst()[i]->note->noteid());
        }
        return ids.join(' ');
    }

    vltest::FakeNoteEditability editability;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DigestTableView> table;
    std::unique_ptr<QMimeData> mime;
    int observer = 0;
    QList<QVariantMap> drops;
};

// Blue enough to be the border or the bar over the light rows.
bool bluish(const QColor &c)
{
    // Blue must lead both other channels by more than 60: pure blue passes, white fails with a
    // lead of 0, and a pale 200, 220, 255 fails because 255 is not above 260 or 280.
    return c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
}

} // namespace

TEST_F(OutlineDropsTest, ADropGoesToTheRowUnderItOrToANewNoteAtTheBar)
{
    struct Case
    {
        const char *why;
        QList<QVariantMap> items;
        QString row;
        Where where;
        QString target; // the note the drop goes to
        bool copy; // made by the drop
        QString tree; // shown and stored afterwards
    };
    // The new notes follow one rule, taking the greater level of the rows above and below: between
    // .b2 and c that is 1, between .b1 and ..b11 it is 2, and between a and b it is 0. At either
    // end the single neighbour decides. A note link makes no note, so its trees stay as they were.
    const Case cases[] {
        { "text on a row's middle goes to its note", text(), "b1", Where::Middle, "b1", false, kTree },
        { "the top edge makes a note before the row, as deep as the deeper neighbour", text(), "c",
            Where::TopEdge, "NEW", true, "a b .b1 ..b11 .b2 .NEW c d" },
        { "the bottom edge makes a note after the row", text(), "a", Where::BottomEdge, "NEW", true,
            "a NEW b .b1 ..b11 .b2 c d" },
        { "after a row with children: the first child", text(), "b1", Where::BottomEdge, "NEW", true,
            "a b .b1 ..NEW ..b11 .b2 c d" },
        { "the top edge of the first row", text(), "a", Where::TopEdge, "NEW", true,
            "NEW a b .b1 ..b11 .b2 c d" },
        { "below the last row: the end", text(), "", Where::BelowLastRow, "NEW", true,
            "a b .b1 ..b11 .b2 c d NEW" },
        { "a note link on a row's edge goes to the row", noteLink(), "c", Where::TopEdge, "c", false, kTree },
        { "a note link on the bottom edge too", noteLink(), "b2", Where::BottomEdge, "b2", false, kTree },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Emptied for each case, so that the size of 1 below counts this drop's posts alone.
        drops.clear();
        const QVariantMap info = drag(c.items, at(c.row, c.where));
        // The hover comes before the drop with the same info, as in a real drag. A fatal failure
        // here ends the whole test, because the later cases need the tree this one would have
        // restored.
        ASSERT_EQ(table->checkDragging(info), table.get());
        EXPECT_EQ(table->performDragOperation(info), true);
        ASSERT_EQ(drops.size(), 1);
        const auto note = drops[0].value("note").value<std::shared_ptr<CvBookNote>>();
        // A missing key or a value of another type yields a null pointer, which must not reach the
        // call to noteid().
        ASSERT_TRUE(note);
        EXPECT_EQ(note->noteid(), c.target);
        EXPECT_EQ(drops[0].value("copy").toBool(), c.copy);
        EXPECT_EQ(drops[0].value(ui::DragInfo::kLocation), info.value(ui::DragInfo::kLocation))
            << "the drag's own keys go along";
        EXPECT_TRUE(drops[0].contains(ui::DragInfo::kPasteboard));
        EXPECT_EQ(shownTree(), c.tree);
        EXPECT_EQ(storedTree(), c.tree);
        EXPECT_FALSE(table->tooltipView()) << "the bar goes with the drop";
        EXPECT_EQ(bordered(), "") << "and the border";
        EXPECT_FALSE(table->draggingIndexPath());
        // A drop on an existing note changes neither tree, so there is no new note to undo.
        if (!c.copy)
            continue;
        EXPECT_EQ(table->selIndexPath(), ui::IndexPath({ 0, rowOf("NEW") })) << "the new row is selected";
        EXPECT_TRUE(noteOnDisk("NEW")) << "the new note is stored";
        // One undo step takes the new note and its place back.
        CvUndoManager::sharedInstance()->undo();
        // The rows are rebuilt from the restored notes. The next case then starts from kTree
        // again, with the id NEW free to be used once more.
        table->loadBookNotes(nullptr);
        table->layoutIfNeeded();
        EXPECT_EQ(shownTree(), kTree);
        EXPECT_EQ(storedTree(), kTree);
    }
}

TEST_F(OutlineDropsTest, WhileHoveringTheTargetShowsABlueBorderAndAnEdgeTheBarBetweenTwoRows)
{
    // The middle of a row: its border, no bar.
    ASSERT_EQ(table->checkDragging(drag(text(), at("b1", Where::Middle))), table.get());
    EXPECT_EQ(bordered(), "b1");
    EXPECT_EQ(table->draggingIndexPath(), ui::IndexPath({ 0, rowOf("b1") }));
    // Over a row's middle the bar's view exists but is hidden; it is gone only after a drop or
    // exitDragging.
    ASSERT_TRUE(table->tooltipView());
    EXPECT_TRUE(table->tooltipView()->isHidden());
    QImage image = shot();
    const QRectF b1 = table->convertRectTo(rectOf("b1"), nullptr);
    int border = 0;
    // A column counts only if both the top and the bottom pixel row are blue. The 20 points at
    // either end are left out, so a row 500 wide gives 460 columns, of which at least 441 must
    // pass.
    for (int x = int(b1.left()) + 20; x < int(b1.right()) - 20; ++x)
        border += bluish(image.pixelColor(x, int(b1.top())))
            && bluish(image.pixelColor(x, int(b1.bottom()) - 1));
    EXPECT_GT(border, int(b1.width()) - 60) << "blue along the row's top and bottom";

    // The top edge of c: the bar over the boundary between b2 and c, the border gone.
    ASSERT_EQ(table->checkDragging(drag(text(), at("c", Where::TopEdge))), table.get());
    EXPECT_EQ(bordered(), "");
    EXPECT_FALSE(table->draggingIndexPath());
    // The insertion index is that of the row below the bar, here 5, the index c has before
    // anything is inserted.
    EXPECT_EQ(table->insertIndexPath(), ui::IndexPath({ 0, rowOf("c") }));
    ASSERT_TRUE(table->tooltipView());
    EXPECT_FALSE(table->tooltipView()->isHidden());
    const QRectF c = rectOf("c");
    // The bar is 30 tall and ends kDropEdge below the top of c. The two checks after this one hold
    // only while kDropEdge lies between 0 and 30.
    EXPECT_EQ(table->tooltipView()->frame(),
        QRectF(0, c.top() + DigestTableView::kDropEdge - 30, kFrame.width(), 30));
    EXPECT_LT(table->tooltipView()->frame().top(), c.top()) << "over the boundary";
    EXPECT_GT(table->tooltipView()->frame().bottom(), c.top());
    image = shot();
    const QRectF bar = table->convertRectTo(table->tooltipView()->frame(), nullptr);
    int blue = 0;
    // The bar is sampled along its middle line. A width of 500 gives 498 columns, of which at
    // least 491 must be blue.
    for (int x = int(bar.left()) + 1; x < int(bar.right()) - 1; ++x)
        blue += bluish(image.pixelColor(x, int(bar.center().y())));
    EXPECT_GT(blue, int(bar.width()) - 10) << "the bar is drawn across the outline";
    EXPECT_FALSE(bluish(image.pixelColor(int(bar.center().x()), int(bar.top()) - 4)))
        << "and only 30 points tall";

    // The bottom edge of b11: the bar from the bottom of its inner band, before b2.
    ASSERT_EQ(table->checkDragging(drag(text(), at("b11", Where::BottomEdge))), table.get());
    EXPECT_EQ(table->insertIndexPath(), ui::IndexPath({ 0, rowOf("b2") }));
    // For a bottom edge the bar starts kDropEdge above the boundary and reaches down into the next
    // row, the reverse of the top edge case.
    EXPECT_EQ(table->tooltipView()->frame(),
        QRectF(0, rectOf("b11").bottom() - DigestTableView::kDropEdge, kFrame.width(), 30));

    // Leaving the outline at the side is not taken and leaves what shows until exitDragging.
    ASSERT_EQ(table->checkDragging(drag(text(), at("a", Where::Middle))), table.get());
    // The refused position does not clear the earlier target, so the border of a stays until
    // exitDragging is called.
    EXPECT_EQ(table->checkDragging(drag(text(), at("", Where::OutsideTable))), nullptr);
    EXPECT_EQ(bordered(), "a");
    table->exitDragging({});
    EXPECT_EQ(bordered(), "");
    EXPECT_FALSE(table->tooltipView());
    EXPECT_FALSE(table->draggingIndexPath());
    image = shot();
    const QRectF a = table->convertRectTo(rectOf("a"), nullptr);
    EXPECT_FALSE(bluish(image.pixelColor(int(a.center().x()), int(a.top())))) << "no border drawn";
    // Hovering alone posts nothing and makes no note; performDragOperation is not called in this
    // test.
    EXPECT_EQ(drops.size(), 0);
    EXPECT_EQ(shownTree(), kTree);
}

TEST_F(OutlineDropsTest, ANoteLinkMustLandOnARowAndAnUnreadableItemEndsTheReading)
{
    EXPECT_EQ(table->checkDragging(drag(noteLink(), at("", Where::BelowLastRow))), nullptr)
        << "a note link over empty space is refused";
    EXPECT_EQ(table->checkDragging(drag(text(), at("", Where::BelowLastRow))), table.get())
        << "text there makes a new last note";
    // No bar shows here, although a drop at this place would add a note at the end.
    EXPECT_TRUE(table->tooltipView()->isHidden());

    // The bytes FF and FE never occur in UTF-8, so this item carries the note link type but no
    // readable text.
    const QVariantMap unreadable { { ui::PasteboardType::kNoteLink, QByteArray("\xff\xfe\xfd") } };
    const QVariantMap link = noteLink().first();
    struct Case
    {
        const char *why;
        QList<QVariantMap> items;
        bool taken; // below the last row: only what is not a note link
    };
    // Below the last row the answer tells what was read: a link is refused there and other content
    // is taken. In the first case reading stops before the link, so the drag counts as other
    // content; in the second the link has already been seen.
    const Case cases[] {
        { "an unreadable item first: the link after it is not read", { unreadable, link }, true },
        { "the link read before the unreadable item counts", { link, unreadable }, false },
        { "text with a link among other items", { text().first(), link }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(table->checkDragging(drag(c.items, at("", Where::BelowLastRow))) != nullptr, c.taken);
    }
    table->exitDragging({});
    EXPECT_EQ(drops.size(), 0);
}

TEST_F(OutlineDropsTest, ADropOnASortedOutlineMakesItsNoteWithoutWritingAnyList)
{
    table->setSortType(1);
    table->loadBookNotes(nullptr);
    table->layoutIfNeeded();
    // Both lists are kept as raw strings from before the drop, so a change in order or an added id
    // would show in the comparisons at the end.
    const QString roots = topicOnDisk("R")->value("mindlinks").toString();
    const QString children = noteOnDisk("b")->value("mindlinks").toString();
    // The sort decides which row comes first, so its id is read from the rebuilt rows.
    const QString first = table->infoLst().first()->note->noteid();
    const QVariantMap info = drag(text(), at(first, Where::TopEdge));
    ASSERT_EQ(table->checkDragging(info), table.get());
    EXPECT_TRUE(table->performDragOperation(info));
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops[0].value("note").value<std::shared_ptr<CvBookNote>>()->noteid(), "NEW");
    EXPECT_TRUE(drops[0].value("copy").toBool());
    // The new note is in the store although neither the topic's list nor that of b names it.
    EXPECT_TRUE(noteOnDisk("NEW"));
    EXPECT_EQ(topicOnDisk("R")->value("mindlinks").toString(), roots);
    EXPECT_EQ(noteOnDisk("b")->value("mindlinks").toString(), children);
}
