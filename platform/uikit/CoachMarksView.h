#pragma once
// A guided tour over the live interface: a full-window overlay on the upper plane (above native
// text fields and web views) that dims everything except a cut-out around one mark at a time,
// with the mark's caption beside it. start() fades it in on mark 0; any tap moves the cut-out to
// the next mark; after the last one it fades out, removes itself and tells its delegate. It takes
// all input while shown. A skip button (ends the tour at once, fading out) and a "tap to continue"
// label can be switched off before start.
// States: idle (made) -> shown (mark i, cut-out at rest or moving to it) -> leaving (fading out)
// -> done (removed; didCleanup called once).
// Thread contract: main thread only.
#include "platform/uikit/CoachMark.h"
#include "platform/uikit/CoachMarksViewDelegate.h"
#include "platform/uikit/View.h"

#include <QList>
#include <memory>

namespace ui {

class Button;
class ImageView;
class Label;

class CoachMarksView : public View
{
public:
    static constexpr double kFadeDuration = 0.3;
    static constexpr double kMoveDuration = 0.3;
    static constexpr qreal kRoundedRadius = 5;

    CoachMarksView(const QRectF &frame, QList<CoachMark> marks);
    ~CoachMarksView() override;

    // Not owned; the tour that runs the overlay outlives it.
    void setDelegate(CoachMarksViewDelegate *delegate) { m_delegate = delegate; }
    void setEnableSkipButton(bool on);
    void setEnableContinueLabel(bool on);

    // Fades in on mark 0; nothing when there are no marks (the overlay cleans up at once).
    void start();
    // The next mark, or the end after the last.
    void advance();
    // Ends the tour now, fading out.
    void skip();

    int markIndex() const { return m_index; }
    // The mark shown, as the delegate left it.
    const CoachMark &shownMark() const { return m_shown; }
    // Where the cut-out stands now (moving between marks), in this view's coordinates.
    QRectF cutOutRect() const { return m_cutOut; }
    Label *captionLabel() const { return m_caption.get(); }

    View *hitTest(const QPointF &point, const Event *event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    enum class State { Idle, Shown, Leaving, Done };
    void show(int index);
    void placeCaption();
    void moveStep(double now);
    void stopMoving();
    void cleanUp();

    QList<CoachMark> m_marks;
    CoachMarksViewDelegate *m_delegate = nullptr;
    State m_state = State::Idle;
    int m_index = -1;
    CoachMark m_shown;
    QRectF m_cutOut;
    QRectF m_moveFrom;
    double m_moveBegin = 0;
    int m_moveSubscription = 0;
    bool m_skipEnabled = true;
    bool m_continueEnabled = true;
    std::shared_ptr<Label> m_caption;
    std::shared_ptr<ImageView> m_arrow;
    std::shared_ptr<Button> m_skip;
    std::shared_ptr<Label> m_continue;
};

} // namespace ui
