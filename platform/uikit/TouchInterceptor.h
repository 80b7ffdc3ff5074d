#pragma once
// What the window needs from a gesture recognizer. Recognizers attached to the touched view and to
// its ancestors see every touch of a sequence before the view does; once one of them blocks, the
// view gets touchesCancelled and nothing more of that sequence. GestureRecognizer implements this;
// arbitration between recognizers (exclusive recognition, failure requirements) is its business.
// Thread contract: main thread only.
#include <QList>

namespace ui {

class Event;
class Touch;
class View;
using TouchSet = QList<Touch *>;

class TouchInterceptor
{
public:
    virtual ~TouchInterceptor() = default;

    // The view this is attached to (null when detached).
    View *view() const { return m_view; }

    // Whether it takes part in a sequence that begins now (enabled, attached, not failed).
    virtual bool acceptsTouches() const = 0;
    // Called once when a sequence begins, with every interceptor taking part, nearest view first.
    virtual void sequenceBegan(const QList<TouchInterceptor *> &participants) { }
    virtual void interceptTouchesBegan(const TouchSet &touches, Event &event) = 0;
    virtual void interceptTouchesMoved(const TouchSet &touches, Event &event) = 0;
    virtual void interceptTouchesEnded(const TouchSet &touches, Event &event) = 0;
    virtual void interceptTouchesCancelled(const TouchSet &touches, Event &event) = 0;
    // Asked after each delivery: true when the view must stop receiving this sequence
    // (recognized with cancelsTouchesInView).
    virtual bool blocksTouchesInView() const = 0;
    // Asked before each delivery to the view: true while the view must not hear of the sequence
    // yet. The window holds the view's touches back and hands them over once nothing delays them
    // any more (releaseHeldTouches), or drops them when an interceptor blocks first.
    virtual bool delaysTouchesInView() const { return false; }
    // Interceptors that answer true see each touch before the others of the sequence (a pinch
    // must fail on a single pointer before its rivals ask whether it failed).
    virtual bool seesTouchesFirst() const { return false; }
    // Called after the last touch of the sequence ended or was cancelled.
    virtual void sequenceEnded() { }

protected:
    // Called when attached to a view or detached (null).
    virtual void viewChanged(View *view) { }

private:
    friend class View;
    View *m_view = nullptr;
};

} // namespace ui
