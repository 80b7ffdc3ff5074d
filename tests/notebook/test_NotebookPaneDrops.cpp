// Drags over the notebook pane in a window: the map shown takes what lies over it, the outline
// shown the rest, and a hidden pane takes nothing.
#include "NotebookPaneFixture.h"

#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/Window.h"

#include <QMimeData>

using namespace notebooktest;

namespace {

// The tests put the pane's workspace in a window, so a row's position can be turned into the
// window coordinates a drag carries. A text drag is built at the middle of a row, the pane is
// asked which view takes it, and that view is then told to perform the drop. The notification it
// posts names the note that received the text.
class NotebookPaneDropsTest : public NotebookPaneTest
{
protected:
    // The pane in a window, 900 points wide.
    NoteSearchViewController &shownPane()
    {
        NoteSearchViewController &p = open(900);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 900, 800));
        window->addSubview(workspace);
        // Frames have to be settled before rowPoint turns a row's rectangle into a window point.
        window->layoutIfNeeded();
        return p;
    }
    QVariantMap textAt(const QPointF &windowPoint)
    {
        // The drag info gets a plain pointer, so the fixture owns the payload. A further call
        // destroys the earlier payload, so an older info must not be used after it.
        mime.reset(ui::Pasteboard::mimeDataForItems(
            { { { ui::PasteboardType::kUTF8PlainText, QByteArray("birch bark") } } }));
        return ui::DragInfo::make(mime.get(), windowPoint, Qt::CopyAction, true);
    }
    // The middle of the outline's row of `noteid`, in window coordinates.
    static QPointF rowPoint(DigestTableView &table, const QString &noteid)
    {
        for (int i = 0; i < table.infoLst().size(); ++i)
            if (table.infoLst().at(i)->note->noteid() == noteid)
                return table.convertPointTo(
                    table.rectForRowAtIndexPath(ui::IndexPath { 0, i }).center() - QPointF(100, 0), nullptr);
        // A note that is not listed gives a null point, which the test rejects before it builds a
        // drag.
        return {};
    }

    std::shared_ptr<ui::Window> window;
    std::unique_ptr<QMimeData> mime;
};

} // namespace

TEST_F(NotebookPaneDropsTest, TheOutlineShownTakesADragAndItsDropReachesTheRowsNote)
{
    NoteSearchViewController &p = shownPane();
    DigestTableView *table = p.noteTableView();
    ASSERT_TRUE(table && table->window());
    table->layoutIfNeeded();
    const QPointF elm = rowPoint(*table, "n2");
    ASSERT_FALSE(elm.isNull());
    QList<QVariantMap> drops;
    const int observer = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kDragToNote, nullptr, [&](const fnd::Notification &n) { drops.append(n.userInfo()); });

    const QVariantMap info = textAt(elm);
    CvUIDragProcess *taker = p.checkDragging(info);
    EXPECT_EQ(taker, static_cast<CvUIDragProcess *>(table));
    ASSERT_TRUE(taker);
    EXPECT_TRUE(taker->performDragOperation(info));
    // The handler refers to the local list, so it is removed before that list goes out of scope.
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops[0].value("note").value<std::shared_ptr<CvBookNote>>()->noteid(), "n2");

    // The workspace around the pane is hidden, not the pane itself, and the point stays the same,
    // so only visibility can change the answer.
    workspace->setHidden(true);
    EXPECT_EQ(p.checkDragging(textAt(elm)), nullptr) << "a hidden pane takes nothing";
}
