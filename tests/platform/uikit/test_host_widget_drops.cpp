// Drags into the host widget, sent as Qt events: the drag info the handler gets, the refusal of
// move-only sources, Leave before the next drag's Enter; and a drag out that makes only asked data
// and ends the touch that began it.
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// One call of the drop handler. The map is kept for later checks, but the pasteboard it leads to
// must be read during the call, which is why the stage collects the texts separately.
struct Heard
{
    HostWidget::DropPhase phase;
    QVariantMap info;
};

// A host whose handler records every phase, reads the pasteboard while it is valid, and takes
// drags over the right half.
struct DropStage
{
    HostWidget host;
    QList<Heard> heard;
    QStringList texts;
    DropStage()
    {
        host.resize(400, 200);
        // The handler captures this, so a stage has to stay where it was built. It is recorded
        // before it answers, so refused phases are in the list too.
        host.setDropHandler([this](HostWidget::DropPhase phase, const QVariantMap &info) {
            heard.append({ phase, info });
            // An info without a pasteboard adds no text.
            if (Pasteboard *board = DragInfo::pasteboard(info))
                texts << board->string();
            // The host is 400 wide, so x 200 is the middle: a drag at 50 is refused and one at 250
            // is taken.
            return info.value(DragInfo::kLocation).toPointF().x() >= 200;
        });
    }
};

} // namespace

// One drag goes from the refusing half to the accepting half and is dropped there. The event's
// accepted state and its drop action are checked separately, as they say different things on
// entry.
TEST(HostWidgetDrops, TheHandlerGetsTheDragInfoOfEachEvent)
{
    DropStage stage;
    // The events keep a pointer to the data and don't copy it, so it must outlive them all.
    QMimeData mime;
    mime.setText("words");
    mime.setUrls({ QUrl::fromLocalFile("/tmp/book one.pdf") });
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(50, 20), allowed, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&stage.host, &enter);
    // Qt sends no moves to a widget that doesn't accept the enter event. The refusal is therefore
    // expressed by IgnoreAction, which leaves the way open for the move to x 250.
    EXPECT_TRUE(enter.isAccepted()) << "entered where nothing takes it, but it may move on";
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
    QDragMoveEvent move(QPoint(250, 30), allowed, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&stage.host, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction) << "we only ever copy";
    QDropEvent drop(QPointF(260, 40), allowed, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&stage.host, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);

    ASSERT_EQ(stage.heard.size(), 3);
    EXPECT_EQ(stage.heard[0].phase, HostWidget::DropPhase::Enter);
    EXPECT_EQ(stage.heard[1].phase, HostWidget::DropPhase::Move);
    EXPECT_EQ(stage.heard[2].phase, HostWidget::DropPhase::Drop);
    const QVariantMap &info = stage.heard[2].info;
    EXPECT_EQ(info.value(DragInfo::kLocation).toPointF(), QPointF(260, 40));
    // The mask holds what the source allows, copy and move together, and not the copy action the
    // host settled on.
    EXPECT_EQ(info.value(DragInfo::kSourceOperationMask).toInt(), int(allowed));
    EXPECT_FALSE(info.value(DragInfo::kFromThisProcess).toBool());
    // Three texts for three events: the data can be read on entry as well, even though the handler
    // refuses at that point.
    EXPECT_EQ(stage.texts, QStringList({ "words", "words", "words" })) << "each info reads the drag's data";
}

// The position x 250 is one the handler would accept, so the refusal can come only from the
// missing copy action. The empty list shows that the handler wasn't called at all, neither for the
// enter nor for the drop.
TEST(HostWidgetDrops, AMoveOnlySourceIsRefusedWithoutAsking)
{
    DropStage stage;
    QMimeData mime;
    mime.setText("words");
    QDragEnterEvent enter(QPoint(250, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&stage.host, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(250, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&stage.host, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(stage.heard.isEmpty());
}

// Each case starts a drag, ends it in its own way and lets a second one enter. The handler must
// hear exactly one end in between, so that whatever it set up on Enter is put away once.
TEST(HostWidgetDrops, TheHandlerHearsLeaveBeforeTheNextDragEnters)
{
    DropStage stage;
    QMimeData mime;
    mime.setText("words");
    struct Case
    {
        std::function<void()> end;
        const char *why;
    } const kCases[] = {
        { [&] {
             QDragLeaveEvent leave;
             QApplication::sendEvent(&stage.host, &leave);
         },
            "the drag left" },
        { [&] {
             QDropEvent drop(QPointF(250, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&stage.host, &drop);
         },
            "the drag was dropped" },
        { [] {}, "the drag vanished without a word" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        stage.heard.clear();
        QDragEnterEvent enter(QPoint(250, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&stage.host, &enter);
        c.end();
        // This one enters at x 50, where the handler refuses. It must be told of the Enter all the
        // same.
        QDragEnterEvent next(QPoint(50, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&stage.host, &next);
        QList<HostWidget::DropPhase> phases;
        for (const Heard &h : stage.heard)
            phases << h.phase;
        ASSERT_GE(phases.size(), 2);
        EXPECT_EQ(phases.last(), HostWidget::DropPhase::Enter);
        // Leave and Drop are counted together, as either ends a drag. A sum of 2 would mean that a
        // dropped drag was also reported as left.
        EXPECT_EQ(phases.count(HostWidget::DropPhase::Leave) + phases.count(HostWidget::DropPhase::Drop), 1)
            << "the first drag ended once, before the second entered";
        // Ends the second drag so that the next case starts without one under way. Its Leave is
        // thrown away by the clear() at the top of the loop.
        QDragLeaveEvent leave;
        QApplication::sendEvent(&stage.host, &leave);
    }
}

// A press puts a touch on the probe, the drag starts while that touch is down, and the release
// comes after the drag is over. The three counters show how the touch ended, and that it ended
// once.
TEST(HostWidgetDrops, ADragOutMakesNoDataUnaskedAndEndsTheTouchThatBeganIt)
{
    struct Probe : View
    {
        using View::View;
        int began = 0, ended = 0, cancelled = 0;
        void touchesBegan(const TouchSet &, Event &) override { ++began; }
        void touchesEnded(const TouchSet &, Event &) override { ++ended; }
        void touchesCancelled(const TouchSet &, Event &) override { ++cancelled; }
    };
    HostWidget host;
    host.resize(200, 200);
    auto probe = std::make_shared<Probe>(QRectF(0, 0, 200, 200));
    host.window()->addSubview(probe);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &press);
    ASSERT_EQ(probe->began, 1);

    QStringList made;
    // Off screen the drag ends at once, with no target asking for anything.
    host.startDrag(
        { "text/plain", "image/png", "image/tiff" },
        [&made](const QString &type) {
            made << type;
            return QByteArray("x");
        },
        QImage(), QPoint(), Qt::CopyAction, Qt::CopyAction);
    EXPECT_TRUE(made.isEmpty()) << "no target asked";
    // The touch is cancelled and not ended, so a view doesn't take the start of a drag for a
    // completed click.
    EXPECT_EQ(probe->cancelled, 1) << "the touch that began the drag ended with the drag";
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(60, 50), QPointF(60, 50), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    // The touch is already gone, so this release must find nothing to end: both counters keep
    // their values.
    QApplication::sendEvent(&host, &release);
    EXPECT_EQ(probe->ended, 0) << "a late release ends nothing more";
    EXPECT_EQ(probe->cancelled, 1);
}
