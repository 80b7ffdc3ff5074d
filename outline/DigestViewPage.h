#pragma once
// What the card's note page is made of, apart from the view: the template with its fourteen
// values, the style sheet, the colours, the layout values of the two modes, and the note list the
// page draws (one dictionary per note, sent as the Base64 text of its JSON).
//
// Template values, in order: frame width and height (whole points), the page scripts (always
// empty: the scripts are bundled with the load, never spliced in), the style sheet, the page and
// text colours, "100%", "120%", A, B, B, C, C, C. Normal mode: A "140%", B "60" at 640 points or
// wider (else "0"), C "20"; mini mode: "120%", "0", "0".
// Thread contract: main thread (reads the theme, the user defaults and the store).
#include "base/RgbaColor.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class CvBookNote;

class DigestViewPage
{
public:
    static const QString kTemplateResource; // ":/digest/digest-template.html"
    static const QString kStyleResource; // ":/digest/clearui.css"
    // The bundled page scripts in load order, each a resource ":/digest/<name>" and a file of the
    // page's folder.
    static const QStringList kScripts; // "zepto.js", "app.js", "digest-functions.js"
    static const QString kPageFileName; // "digest.html"
    static const QString kNoteFontKey; // "corvane_notefont"

    struct Layout
    {
        QString a, b, c;
        bool operator==(const Layout &) const = default;
    };
    static Layout layoutValues(bool miniMode, qreal width);

    // "#RRGGBB" of the colour's components times 255, truncated.
    static QString colorText(const RgbaColor &color);
    // "clearui.css", the highlight colour rules and the note font for titles and text comments.
    static QString styleSheet();
    // The template filled in one pass (nothing inside a value is taken for a placeholder).
    static QString fill(const QString &templ, const QSizeF &size, const QString &styleSheet,
        const QString &pageColor, const QString &textColor, const Layout &layout);
    // The page for a view of `size`.
    static QString build(const QSizeF &size, bool miniMode);
    // The note border colour: a tenth of the theme tint over the background.
    static QString borderColor();
    static QString readResource(const QString &path);

    // ---- The note list ------------------------------------------------------------------------
    // The excerpt as the page shows it: its emphasis markup, or "Page %d" / "Section %d, pos %d%%"
    // for a note that marks a place; "&#65535;" a space, carriage returns gone, line feeds breaks.
    static QString excerptText(const CvBookNote &note);
    // One note's dictionary (its pictures written into `folder`): _noteLinks, _id, _text, _pic,
    // _style and _fillstyle (with a style), _title, _picsize (a picture excerpt). Rich comments are
    // named by the MD5 of their stored HTML in _hash.
    static QVariantMap noteEntry(
        const CvBookNote &note, const QString &folder, const QVariantMap &participants);
    static QString base64Json(const QVariantList &list);
};
