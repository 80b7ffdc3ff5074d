#pragma once
// What an off-screen render of one of our pages is asked for: the page (an HTML string with its
// base file, loaded through the corvane scheme), how outside HTML in it is restricted, the size
// it lays out at, the picture's scale and ground, and the time limits.
// Thread contract: a value; any thread.
#include "platform/web/WebRestriction.h"

#include <QSizeF>
#include <QString>
#include <optional>

namespace ui {

struct WebRenderRequest
{
    QString html;
    QString baseFile; // absolute; relative URLs of the page resolve in its folder
    // Set for pages holding outside HTML: loaded as WebView::loadRestrictedHtml() does.
    std::optional<WebRestriction> restriction;
    QSizeF size; // points: the page's viewport
    qreal scale = 1; // device pixels per point of the picture
    bool transparent = false; // no ground under the page (alpha kept in the picture)
    bool formulas = false; // the page typesets formulas: wait formulaMs unless it signals the end
    int settleMs = 200;
    int formulaMs = 2000;
    int capMs = 15000; // nothing after this, whatever the page does
};

} // namespace ui
