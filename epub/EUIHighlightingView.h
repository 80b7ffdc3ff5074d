#pragma once
// The overlay above a book page's web view that draws a highlight while it is being made: hidden,
// transparent and taking no touches until a drag shows it; it knows the page view it covers.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class EPubWebView;

class EUIHighlightingView : public ui::View
{
public:
    explicit EUIHighlightingView(const QRectF &frame);

    EPubWebView *webView() const { return m_webView; }
    void setWebView(EPubWebView *view) { m_webView = view; }

private:
    EPubWebView *m_webView = nullptr;
};
