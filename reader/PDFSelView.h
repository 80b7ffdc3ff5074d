#pragma once
// PDFSelView: the transparent layer above a page picture that shows the page's highlights, the
// current selection with its handles and the search hits. It draws nothing itself: its delegate
// (the page view) draws into it. It reaches 100 points beyond the page on every side, so handles
// and outlines at the page edge are not cut off.
// Thread contract: main thread only.
#include "platform/uikit/View.h"
#include "reader/PDFSelViewDelegate.h"

class PDFSelView : public ui::View
{
public:
    explicit PDFSelView(const QRectF &frame = {});

    // Null once the delegate is gone or cleared.
    PDFSelViewDelegate *delegate() const { return m_delegateLifetime.expired() ? nullptr : m_delegate; }
    void setDelegate(PDFSelViewDelegate *delegate);

    // Lets the delegate draw over the layer's cleared bounds.
    void drawRect(QPainter &painter, const QRectF &rect) override;
    // The same into a given context, without clearing (a page's marks drawn into a PDF file).
    void drawRect(const QRectF &rect, QPainter &ctx);
    // Forgets the delegate first: a removed view never asks it again.
    void removeFromSuperview() override;

private:
    PDFSelViewDelegate *m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLifetime;
};
