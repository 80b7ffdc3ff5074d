#pragma once
// The page of a rich note for the rich viewer and the off-screen renderer: the template
// "richnote-template.html" (a resource of ours) with its five values, in this order: the web
// view's width and height (whole points, truncated), the formula script tag or nothing, the
// theme's text colour "#RRGGBB", and the note's HTML.
//
// The note's HTML is outside HTML (shared and imported notebooks): its media are resolved into
// the resource folder first (ResolveNoteHtmlMedia turns media references into pictures of files
// there), then it passes the HTML cleaner, so no script, event attribute, remote picture or
// other scheme reaches the page. The page is shown only as a restricted corvane page served from
// the resource folder (restriction(), baseFile()): the one script that may run is the bundled
// formula typesetter (with the parts it loads from the assets), and only when the cleaned note
// holds a formula span. The formula tag the template carries has no nonce and stays inert; the
// restriction places the bundled copy that runs.
//
// The five values go in one pass: text inside the note that looks like a placeholder ("%1") is
// never replaced. A missing template gives an empty page.
// Thread contract: build() reads media from the calling thread's store context; the rest is pure.
#include "base/RgbaColor.h"
#include "platform/web/WebRenderRequest.h"
#include "platform/web/WebRestriction.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <optional>

class RichNotePage
{
public:
    static const QString kTemplateResource; // ":/richnote-template.html"
    // The page's own file name inside the resource folder (the load's base; never written).
    static const QString kPageFileName;

    // The bundled typesetter: Debian's MathJax 2.7, served under the web views' assets path.
    static QString formulaScriptUrl();
    // Our configuration of it, loaded just before it (from our own assets): it typesets the
    // formula spans alone and then asks for ".../MathJax/End", which ends a render's wait.
    static QString formulaConfigUrl();
    // <script type="text/javascript" src="<formulaScriptUrl>?config=TeX-AMS_HTML"></script>
    static QString formulaScriptTag();
    // Whether `html` holds a formula span, <span class="math-tex"> with either quote, any case
    // and spacing.
    static bool hasFormula(const QString &html);
    // "#RRGGBB" of the channels x 255, each truncated.
    static QString colorText(const RgbaColor &color);

    // The template at `templatePath` filled with the five values; `noteHtml` is taken as it is
    // (already resolved and cleaned). Empty when the template cannot be read.
    static QString fill(const QString &templatePath, const QSizeF &viewSize, const QString &noteHtml,
        const RgbaColor &textColor);
    // The whole build: resolves `mediaList` into `resourceFolder`, cleans, decides the formula
    // tag and fills the template with the theme's text colour, or `textColor` when one is given.
    static QString build(const QString &html, const QVariantList &mediaList, const QString &resourceFolder,
        const QSizeF &viewSize, const QString &templatePath = kTemplateResource,
        const std::optional<RgbaColor> &textColor = std::nullopt);

    // How a built page must be shown: no script at all, or the bundled typesetter alone.
    static ui::WebRestriction restriction(const QString &page);
    // The page's base file: relative references resolve inside the resource folder and nothing
    // outside it (and the assets) is served. None for no folder: the page is served alone.
    static QString baseFile(const QString &resourceFolder);
    // An off-screen render of a built page at `size` points, loaded as above (formula pages wait
    // for their typesetting).
    static ui::WebRenderRequest renderRequest(
        const QString &page, const QString &resourceFolder, const QSizeF &size);
};
