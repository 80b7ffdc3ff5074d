// Real drags between the host window and another program on an X display (Xvfb, label xvfb):
// xdotool moves the pointer with the button held, from our window into a small drop target built
// for the test (tests/platform/uikit/drag_peer_main.cpp), and from that program into ours. Both
// windows bypass the window manager so they sit side by side where the pointer goes.
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    return vltest::waitUntil(done, ms);
}

struct Touches : View
{
    using View::View;
    int began = 0, ended = 0, cancelled = 0;
    void touchesBegan(const TouchSet &, Event &) override { ++began; }
    void touchesEnded(const TouchSet &, Event &) override { ++ended; }
    void touchesCancelled(const TouchSet &, Event &) override { ++cancelled; }
};

// The window manager, our host at the left of the screen and the peer at the right.
class DragScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb")) << "needs an X display (xvfb label)";
        for (const char *tool : { "xdotool", "matchbox-window-manager" }) {
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty())
                << tool << ": scripts/install-deps installs it";
        }
        m_wm.start("matchbox-window-manager", { "-use_titlebar", "no" });
        ASSERT_TRUE(m_wm.waitForStarted());
        host.setWindowFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
        host.setGeometry(0, 0, 400, 300);
        touches = std::make_shared<Touches>(QRectF(0, 0, 400, 300));
        host.window()->addSubview(touches);
        host.show();
        ASSERT_TRUE(waitUntil([this] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
    }
    void TearDown() override
    {
        for (QProcess *p : { &peer, &m_wm }) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                p->waitForFinished(2000);
            }
        }
    }
    void startPeer(const QStringList &extra)
    {
        peer.start(VL_DRAG_PEER, QStringList { "600", "0", "300", "300" } + extra);
        ASSERT_TRUE(peer.waitForStarted());
        ASSERT_TRUE(waitUntil([this] { return peerOutput().contains("ready"); })) << "the peer shows";
    }
    QString peerOutput()
    {
        m_peerText += QString::fromUtf8(peer.readAllStandardOutput());
        return m_peerText;
    }
    // Presses at `from`, moves through `via` and releases at `to`, pausing so each program sees
    // the moves; the event loop turns meanwhile (our drag runs its own loop inside it).
    void dragWithXdotool(const QPoint &from, const QList<QPoint> &via, const QPoint &to)
    {
        QStringList args { "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
            "1", "sleep", "0.3" };
        for (const QPoint &p : via + QList<QPoint> { to })
            args << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
                 << "0.25";
        args << "mouseup"
             << "1";
        QProcess xdotool;
        xdotool.start("xdotool", args);
        ASSERT_TRUE(xdotool.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    HostWidget host;
    std::shared_ptr<Touches> touches;
    QProcess peer;

private:
    QProcess m_wm;
    QString m_peerText;
};

QByteArray png(const QImage &image)
{
    return vltest::pngOf(image);
}

} // namespace

TEST_F(DragScene, ADragOutDeliversTextAndPngMadeOnlyWhenAsked)
{
    startPeer({});
    QList<QVariantMap> ownEnters;
    host.setDropHandler([&ownEnters](HostWidget::DropPhase phase, const QVariantMap &info) {
        if (phase == HostWidget::DropPhase::Enter)
            ownEnters << info;
        return false; // our window takes nothing here
    });
    QStringList made;
    Qt::DropAction action = Qt::IgnoreAction;
    bool dragEnded = false;
    // The press begins a touch; the drag starts from the event loop right after it, as a view's
    // gesture would start it.
    struct PressStartsDrag : QObject
    {
        std::function<void()> start;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                QTimer::singleShot(0, this, start);
            return false;
        }
    } filter;
    filter.start = [&] {
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        action = host.startDrag(
            { "text/plain", "image/png", "image/tiff" },
            [&made, picture](const QString &type) {
                made << type;
                return type == "text/plain" ? QByteArray("dragged words") : png(picture);
            },
            QImage(), QPoint(), Qt::CopyAction, Qt::CopyAction);
        dragEnded = true;
    };
    host.installEventFilter(&filter);

    dragWithXdotool(
        QPoint(100, 100), { QPoint(140, 120), QPoint(300, 150), QPoint(650, 100) }, QPoint(700, 150));
    ASSERT_TRUE(waitUntil([&] { return dragEnded; }));
    ASSERT_TRUE(waitUntil([this] { return peerOutput().contains("drop "); })) << peerOutput().toStdString();
    EXPECT_TRUE(peerOutput().contains("drop text=dragged words png=6x4")) << peerOutput().toStdString();
    EXPECT_EQ(action, Qt::CopyAction);
    EXPECT_FALSE(made.contains("image/tiff")) << "a form nobody asked for is never made";
    EXPECT_EQ(made.count("image/png"), 1);
    EXPECT_EQ(touches->began, 1);
    EXPECT_EQ(touches->cancelled, 1) << "the touch that began the drag ends once";
    EXPECT_EQ(touches->ended, 0);
    ASSERT_FALSE(ownEnters.isEmpty()) << "the drag passed over our own window first";
    EXPECT_TRUE(ownEnters.first().value(DragInfo::kFromThisProcess).toBool());
}

TEST_F(DragScene, ADragFromAnotherProgramBringsItsTextAndPicture)
{
    startPeer({ "--source" });
    QString text;
    QSize picture;
    QVariantMap dropped;
    host.setDropHandler([&](HostWidget::DropPhase phase, const QVariantMap &info) {
        if (phase == HostWidget::DropPhase::Drop) {
            dropped = info;
            text = DragInfo::pasteboard(info)->string(); // read while the drag's data lives
            picture = DragInfo::pasteboard(info)->image().size();
        }
        return true;
    });
    dragWithXdotool(
        QPoint(700, 100), { QPoint(660, 120), QPoint(500, 150), QPoint(250, 150) }, QPoint(200, 140));
    ASSERT_TRUE(waitUntil([this] { return peerOutput().contains("dragged "); }))
        << peerOutput().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !dropped.isEmpty(); }))
        << "the drop reached our handler; the peer said " << peerOutput().toStdString();
    EXPECT_EQ(text, "from the peer");
    EXPECT_EQ(picture, QSize(6, 4));
    EXPECT_FALSE(dropped.value(DragInfo::kFromThisProcess).toBool());
    EXPECT_TRUE(DragInfo::allowsCopy(dropped));
    EXPECT_EQ(dropped.value(DragInfo::kLocation).toPointF().toPoint(), QPoint(200, 140));
    EXPECT_TRUE(peerOutput().contains(QStringLiteral("dragged action=%1").arg(int(Qt::CopyAction))))
        << peerOutput().toStdString();
}
