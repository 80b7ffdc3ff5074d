#pragma once
// The web view inside a book page view (EPubWebView): a plain web view for now; the note menu it
// shows over a selection joins it with the highlight commands.
// Thread contract: main thread only.
#include "platform/web/WebView.h"

class EUIWebView : public ui::WebView
{
public:
    using ui::WebView::WebView;
};
