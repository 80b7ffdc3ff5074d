/*
 * Checks how a drag event is carried as a QVariantMap and how mime data can make its forms on
 * request. The event is flattened into location, allowed operations and origin, and both the copy
 * rule and the pasteboard over the dragged data are then read from that map. The lazy data gets a
 * producer that logs each request, so the log shows when a form was really made.
 */
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/LazyMimeData.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "support/QtPrinters.h"

#include <QDragMoveEvent>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ui;

TEST(DragInfo, AnEventGivesItsLocationOperationsAndAPasteboardOverItsData)
{
    // Declared before the event, which keeps only a pointer to it; the data has to outlive the
    // reads through the pasteboard below.
    QMimeData mime;
    mime.setText("dropped words");
    mime.setUrls({ QUrl::fromLocalFile("/tmp/a b.pdf") });
    const QDragMoveEvent event(
        QPoint(30, 40), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    const QVariantMap info = DragInfo::fromEvent(&event);
    EXPECT_EQ(info.value(DragInfo::kLocation).toPointF(), QPointF(30, 40));
    EXPECT_EQ(info.value(DragInfo::kSourceOperationMask).toInt(), int(Qt::CopyAction | Qt::MoveAction));
    EXPECT_FALSE(info.value(DragInfo::kFromThisProcess).toBool()) << "no drag of ours is running";
    Pasteboard *board = DragInfo::pasteboard(info);
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->isGeneral());
    EXPECT_EQ(board->files().value(0).path, "/tmp/a b.pdf") << "a path stays the path given";
    EXPECT_TRUE(board->containsPasteboardTypes({ PasteboardType::kFileURL }));
    // A map without drag data gives null, not an empty pasteboard, so callers have to test the
    // pointer.
    EXPECT_EQ(DragInfo::pasteboard({}), nullptr);
}

TEST(DragInfo, OnlySourcesThatAllowACopyCanBeTaken)
{
    struct Case
    {
        Qt::DropActions allowed;
        bool copy;
        const char *why;
    } const kCases[] = {
        { Qt::CopyAction, true, "copy" },
        { Qt::CopyAction | Qt::MoveAction, true, "copy or move: we copy" },
        { Qt::MoveAction, false, "move only: the source would delete what it gave" },
        { Qt::LinkAction, false, "link only" },
    };
    QMimeData mime;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // The copy bit decides: copy with move passes, while move alone and link alone lack it.
        EXPECT_EQ(DragInfo::allowsCopy(DragInfo::make(&mime, {}, c.allowed, false)), c.copy);
    }
}

TEST(LazyMimeData, EachFormIsMadeOnlyWhenAskedAndOnce)
{
    QStringList asked;
    LazyMimeData data({ "text/plain", "image/png", "image/tiff" }, [&asked](const QString &type) {
        asked << type;
        // Empty bytes for image/tiff play a form that was offered but cannot be made.
        return type == "image/tiff" ? QByteArray() : QByteArray("made ") + type.toUtf8();
    });
    EXPECT_EQ(data.formats(), QStringList({ "text/plain", "image/png", "image/tiff" }));
    EXPECT_TRUE(data.hasFormat("image/png"));
    EXPECT_TRUE(asked.isEmpty()) << "listing the forms makes none";
    EXPECT_EQ(data.data("image/png"), QByteArray("made image/png"));
    EXPECT_EQ(data.data("image/png"), QByteArray("made image/png"));
    EXPECT_TRUE(data.data("image/tiff").isEmpty()) << "an absent form gives nothing";
    EXPECT_TRUE(data.data("text/html").isEmpty()) << "a form not offered is never asked for";
    // Two reads of image/png left one entry, so the first result was kept.
    EXPECT_EQ(asked, QStringList({ "image/png", "image/tiff" }));
}
