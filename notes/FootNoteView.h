#pragma once
// One card of the note line: a note or a document link shown beside the page, joined to its
// anchor by a connector line. The card's frame origin is the anchor (its y is the anchor's y, its
// height 1); the framed card view (noteFrameView) hangs at an offset from it and is not clipped.
// A stand-in until the cards are built: the content is a framed title (the note's title, else its
// excerpt, then its comments one a line; a link's title, else its contents or URL), the natural
// height follows that title, and the two number badges are plain badges at the frame's top
// corners.
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "notes/FootNoteViewStyle.h"
#include "platform/uikit/View.h"

#include <QVariantMap>

#include <functional>
#include <memory>

class CvBookNote;
namespace ui {
class BadgeView;
class Label;
} // namespace ui

class FootNoteView : public ui::View, public CvUIDragProcess
{
public:
    // A note card (initWithNote:frame:) and a link card (initWithLink:frame:); both fill their
    // content at once. `frame` is (0, anchor y, column width, 1).
    FootNoteView(std::shared_ptr<CvBookNote> note, const QRectF &frame);
    FootNoteView(const QVariantMap &link, const QRectF &frame);
    ~FootNoteView() override;

    // The note of a note card (null for a link card) and the link of a link card.
    const std::shared_ptr<CvBookNote> &bookNote() const { return m_bookNote; }
    const QVariantMap &bookLink() const { return m_bookLink; }
    // The framed card view; its bounds are the card's visible area.
    ui::View *noteFrameView() const { return m_noteFrameView.get(); }
    // The natural height of the card frame.
    float originHeight() const { return m_originHeight; }
    // Stand-in state: the natural height a real card would measure.
    void setOriginHeight(float height);

    bool focus() const { return m_focus; }
    // The focus card carries a 1.5-point border in the note's highlight colour darkened with black.
    void setFocus(bool focus);
    // The anchor's horizontal offset (negative: left of the column), where the connector starts.
    float xoff() const { return m_xoff; }
    void setXoff(float xoff);

    // The number shown in the badges (0: none yet). The badges show it unless `badgeLock`
    // answers true (the note line hides badges while the page moves).
    int number() const { return m_number; }
    void setNumber(int number);
    void setBadgeLock(std::function<bool()> badgeLock) { m_badgeLock = std::move(badgeLock); }
    // The card's append button: asks the note line that holds the card (its installed handler)
    // to start inline editing on it.
    void appendComment();
    void setAppendHandler(std::function<void(FootNoteView &card)> handler)
    {
        m_appendHandler = std::move(handler);
    }
    void closeFootBadge();
    void openFootBadge();
    bool badgesShown() const;

    // Moves the card frame to `yOff` from the anchor (negative: above) and redraws the connector.
    // `maxHeight` is the height budget of the column's layout; the frame is not clipped to it.
    void setFrameYOff(float yOff, float maxHeight);
    float frameYOff() const { return m_frameYOff; }
    float maxHeight() const { return m_maxHeight; }

    // Whether the rendered content (title, connector, badges) exists; fill and drop it. The
    // natural height is kept while the content is dropped.
    bool hasResource() const { return m_hasResource; }
    void fillResource();
    void clearResource();
    // False only for a foot-note link still waiting for its text.
    bool loadingOver() const;

    // The text the stand-in frames.
    QString titleText() const;

    // A drop target for content dragged onto the note: a note card whose frame holds the drag
    // location marks its frame with a blue border and answers itself; the drop posts DragToNote
    // {the drag info with "note" the card's note, without "draggingFromSelection"}. Link cards
    // take no drops.
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;
    bool dropMarked() const { return m_dropMarked; }

    // The card's own bounds are one point high at its anchor: a click belongs to the card when it
    // falls on the card frame, wherever the layout moved that frame.
    bool pointInside(const QPointF &point, const ui::Event *event) const override;

    const FootNoteViewStyle &style() const { return m_style; }

private:
    void setUp(const QRectF &frame);
    void placeConnector();
    void placeBadges();
    QColor focusBorderColor() const;

    const FootNoteViewStyle m_style; // first: the frame offset below starts from it
    std::shared_ptr<CvBookNote> m_bookNote;
    QVariantMap m_bookLink;
    std::shared_ptr<ui::View> m_noteFrameView;
    std::shared_ptr<ui::Label> m_titleLabel;
    // The connector: a horizontal stroke from the anchor and a vertical one down to the frame.
    std::shared_ptr<ui::View> m_connectorAcross;
    std::shared_ptr<ui::View> m_connectorDown;
    std::shared_ptr<ui::BadgeView> m_badges[2];
    std::function<bool()> m_badgeLock;
    std::function<void(FootNoteView &)> m_appendHandler;
    float m_originHeight = 0;
    float m_frameYOff = float(m_style.initialYOff);
    float m_maxHeight = 0;
    float m_xoff = 0;
    int m_number = 0;
    bool m_focus = false;
    bool m_hasResource = false;
    bool m_dropMarked = false;
};
