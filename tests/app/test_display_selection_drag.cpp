// A drag of the reader's selection run for real under an X server (the drag's own event loop): a
// drop in our own panes while it runs knows that it carries the reader's selection, and a drop
// from another application afterwards does not.
#include "app/CvDragSourceView.h"
#include "app/CvUIKitView.h"
#include "base/views/CvUIDragProcess.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/ReaderNotifications.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

struct Target : CvUIDragProcess
{
    QVariantMap dropped;
    int drops = 0;
    CvUIDragProcess *checkDragging(const QVariantMap &) override { return this; }
    void exitDragging(const QVariantMap &) override { }
    bool performDragOperation(const QVariantMap &info) override
    {
        dropped = info;
        ++drops;
        return true;
    }
};

// Enters and drops plain text at the point of the host, as the platform does for a drag over it.
void dropText(CvUIKitView &host, const QPoint &at)
{
    QMimeData mime;
    mime.setText(QStringLiteral("Vellum quinces"));
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &drop);
}

} // namespace

TEST(DisplaySelectionDrag, ADropDuringTheSelectionsDragKnowsTheSelectionAsItsSource)
{
    CvUIKitView host;
    host.resize(400, 300);
    host.show();
    QElapsedTimer shown;
    shown.start();
    while (!(host.windowHandle() && host.windowHandle()->isExposed()) && shown.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(host.windowHandle() && host.windowHandle()->isExposed()) << "the window shows";
    Target target;
    host.setDragHandlerSource([&target] { return &target; });
    CvDragSourceView source(&host, &host);
    host.setDragSourceView(&source);
    source.setSelectionSource([] { return QVariantMap { { "selectionText", "Vellum quinces" } }; });

    // While the drag runs its own loop the passage is dropped on the host, and the drag ends.
    bool ranInsideTheDrag = false;
    QTimer::singleShot(0, &host, [&] {
        ranInsideTheDrag = true;
        dropText(host, QPoint(120, 80));
        QDrag::cancel();
    });
    fnd::NotificationCenter::defaultCenter().post(
        notif::kStartDraggingPdfSelection, nullptr, QVariantMap { { "draggingPosition", QPointF(120, 80) } });
    ASSERT_TRUE(ranInsideTheDrag) << "the drop came while the drag ran";
    ASSERT_EQ(target.drops, 1);
    EXPECT_TRUE(target.dropped.value("draggingFromSelection").toBool())
        << "the drag of the reader's selection";
    EXPECT_EQ(target.dropped.value("draggingLocation").toPointF(), QPointF(120, 80));

    // Text from another application, with no drag of ours running.
    dropText(host, QPoint(200, 100));
    ASSERT_EQ(target.drops, 2);
    EXPECT_FALSE(target.dropped.value("draggingFromSelection").toBool()) << "a drop from elsewhere";
}
