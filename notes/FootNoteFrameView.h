#pragma once
// The content view of a card beside the page: it holds the card's fill and turns a touch on the
// card into the card's action. A touch shows a light highlight over the card's back view; lifting
// it runs the tap 0.2 s later (a double click on the column in that time is the column's, not the
// card's); a cancelled touch runs nothing. The tap opens the card editor on a note card, and on a
// link card the web page, the page of the document or the foot note's popup.
// Invariants: `noteView` is the card that owns the frame (cut when the card goes); a freed frame
// view runs no pending tap.
// Thread contract: main thread only.
#include "notes/FootNoteViewStyle.h"
#include "platform/uikit/View.h"

#include <memory>

class FootNoteView;

class FootNoteFrameView : public ui::View
{
public:
    explicit FootNoteFrameView(const QRectF &frame = {});
    ~FootNoteFrameView() override;

    FootNoteView *noteView() const { return m_noteView; }
    void setNoteView(FootNoteView *card) { m_noteView = card; }
    // The card's back view (its fill's first subview), null between fills.
    const std::shared_ptr<ui::View> &backView() const { return m_backView; }
    void setBackView(std::shared_ptr<ui::View> back) { m_backView = std::move(back); }

    // The touch highlight over the back view, and its removal (every subview of the back view).
    void showTouchHighlight();
    void clearTouchHighlight();
    bool touchHighlighted() const;

    // The card's action, now or after the tap delay (a newer request replaces a pending one).
    void doTap();
    void doTapLater();
    bool tapPending() const;

    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesCancelled(const ui::TouchSet &touches, ui::Event &event) override;

private:
    const FootNoteViewStyle m_style;
    FootNoteView *m_noteView = nullptr;
    std::shared_ptr<ui::View> m_backView;
};
