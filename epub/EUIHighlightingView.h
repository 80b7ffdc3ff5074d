#pragma once
// The overlay above a book page's web view that draws a highlight while it is being dragged out,
// before the page itself shows it: hidden, transparent and taking no touches until a drag shows
// it; it paints above the native web widget. It knows the page view it covers and draws that
// view's highlightingRects() in the style new highlights get (the user default
// "default_highlightStyle", "tarnel-annotation0" when unset): fill digit 1 or less fills each
// rectangle in the style's colour at alpha 0.3, fill digit 2 or less than 1 underlines it with a
// 2-point line at alpha 0.8; a fill digit of 3 or more draws nothing here.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class EPubWebView;

class EUIHighlightingView : public ui::View
{
public:
    static constexpr double kFillAlpha = 0.3;
    static constexpr double kLineAlpha = 0.8;
    static constexpr double kLineWidth = 2;

    explicit EUIHighlightingView(const QRectF &frame);

    EPubWebView *webView() const { return m_webView; }
    void setWebView(EPubWebView *view) { m_webView = view; }

    // The new-highlight style's colour index: its last character as a hexadecimal digit (0 when it
    // is none); -1 when the style has no digits.
    static int highStyleColorType();
    // Its fill digit: the character before the last as a decimal digit; -1 when the style has
    // fewer than two digits.
    static int highStyleFillType();

    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    static QString newHighlightStyle();

    EPubWebView *m_webView = nullptr;
};
