#pragma once
// The touch interface's main window. Every touch event passes sendEvent(), which notes when a
// touch last began (the idle time the sync engines wait on), closes the popup menu and the book
// tips on a touch outside them (the menu stays open while a coach-mark tour plays), and reports
// single taps on the observer's views 0.5 s after they end (a second tap withdraws the report).
//
// Thread contract: main thread, except lastTouchDate() and secondsSinceLastTouch(), which any
// thread may read (the sync engines ask from theirs).
#include "platform/uikit/Window.h"

#include <QDateTime>
#include <QList>
#include <QVariant>
#include <atomic>
#include <memory>

class NoteSearchViewController;
class TapDetectingWindowDelegate;

class CvWindow : public ui::Window
{
public:
    static constexpr int kForwardTapDelayMs = 500;

    explicit CvWindow(const QRectF &frame = {});
    ~CvWindow() override;

    // When the last touch began; the creation time at first.
    QDateTime lastTouchDate() const;
    // The root sets it on every key command too.
    void setLastTouchDate(const QDateTime &date);
    double secondsSinceLastTouch() const;

    TapDetectingWindowDelegate *controllerThatObserves() const { return m_controllerThatObserves; }
    void setControllerThatObserves(TapDetectingWindowDelegate *observer);
    void forwardTap(const QVariantList &location);

    // The notebook pane whose book tips an outside touch closes.
    void setNoteSearchViewController(std::weak_ptr<NoteSearchViewController> pane)
    {
        m_notePane = std::move(pane);
    }

    // Popup menus follow sendEvent()'s rule instead of closing themselves.
    bool closesPopupMenuOnOutsideTouch() const override { return false; }

protected:
    void sendEvent(ui::Event &event) override;

private:
    std::atomic<qint64> m_lastTouchMs;
    TapDetectingWindowDelegate *m_controllerThatObserves = nullptr;
    std::weak_ptr<NoteSearchViewController> m_notePane;
};
