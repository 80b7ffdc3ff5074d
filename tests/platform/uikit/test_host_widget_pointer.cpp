// The pointer over the host widget: the shape the view under it asks for as it moves, and the
// smart zoom a Ctrl+double-click sends to the view under it (a plain double click taps).
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Three bands across: open hand, resize left-right, resize up-down; the arrow over the gap below.
class Bands : public View
{
public:
    using View::View;
    // Places of the smart zooms that reached this view, in its own coordinates.
    QList<QPointF> magnified;
    Cursor cursorAtPoint(const QPointF &p) const override
    {
        // The gap starts just past y 80. There the base class decides, and the test expects its
        // arrow.
        if (p.y() > 80)
            return View::cursorAtPoint(p);
        // A border belongs to the band on its right: x 100 is already left-right and x 200 already
        // up-down.
        return p.x() < 100 ? Cursor::OpenHand : p.x() < 200 ? Cursor::ResizeLeftRight : Cursor::ResizeUpDown;
    }
    bool smartMagnify(Event &event) override
    {
        magnified << event.locationInView(this);
        // Reports the zoom as handled.
        return true;
    }
};

// Counts the smart zooms the host announces.
class CountingHost : public HostWidget
{
public:
    QList<QPointF> zooms;
    // Notes the place in host coordinates, so a test can compare it with the one the view got.
    void smartZoomRequested(const QPointF &p) override { zooms << p; }
};

void move(QWidget &w, QPointF at)
{
    // No button is held, so this is a hover and not a drag.
    QMouseEvent e(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// Follows Qt's order for a double click: press, release, double-click, release. The double-click
// event stands in for the second press, so no second press is sent.
void click(QWidget &w, QPointF at, Qt::KeyboardModifiers mods, bool twice)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(&w, &release);
    if (!twice)
        return;
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(&w, &dbl);
    QApplication::sendEvent(&w, &release);
}

} // namespace

TEST(HostWidgetPointer, ThreeRegionsGiveThreeCursors)
{
    HostWidget host;
    host.resize(300, 100);
    auto bands = std::make_shared<Bands>(QRectF(0, 0, 300, 100));
    host.window()->addSubview(bands);
    struct Case
    {
        QPointF at;
        Qt::CursorShape shape;
    };
    // The last point returns to the first band after the arrow, which shows that the shape is
    // worked out anew on a move and does not stick.
    const Case cases[] = {
        { { 50, 40 }, Qt::OpenHandCursor },
        { { 150, 40 }, Qt::SizeHorCursor },
        { { 250, 40 }, Qt::SizeVerCursor },
        { { 250, 90 }, Qt::ArrowCursor },
        { { 60, 10 }, Qt::OpenHandCursor },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at.x());
        move(host, c.at);
        EXPECT_EQ(host.cursor().shape(), c.shape);
    }
}

TEST(HostWidgetPointer, CtrlDoubleClickAsksOneSmartZoomAtThePointer)
{
    struct Case
    {
        const char *why;
        Qt::KeyboardModifiers mods;
        bool twice;
        int zooms;
    };
    // Ctrl alone with two clicks is the one combination that zooms; dropping Ctrl, dropping the
    // second click or adding Alt gives none.
    const Case cases[] = {
        { "Ctrl+double-click", Qt::ControlModifier, true, 1 },
        { "a plain double click", Qt::NoModifier, true, 0 },
        { "a Ctrl click", Qt::ControlModifier, false, 0 },
        { "Ctrl+Alt stays a quick look", Qt::ControlModifier | Qt::AltModifier, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new host for each case starts the counts at zero and keeps clicks of one case from
        // pairing with those of the next.
        CountingHost host;
        host.resize(300, 100);
        // Starts at x 100, so the click at (140, 30) is (40, 30) inside the view.
        auto bands = std::make_shared<Bands>(QRectF(100, 0, 200, 100));
        host.window()->addSubview(bands);
        click(host, QPointF(140, 30), c.mods, c.twice);
        EXPECT_EQ(host.zooms.size(), c.zooms);
        EXPECT_EQ(bands->magnified.size(), c.zooms);
        // Where no zoom is expected the lists are empty, and first() must not be called on them.
        if (c.zooms) {
            EXPECT_EQ(host.zooms.first(), QPointF(140, 30));
            EXPECT_EQ(bands->magnified.first(), QPointF(40, 30));
        }
    }
}
