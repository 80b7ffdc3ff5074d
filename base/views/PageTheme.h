#pragma once
// The reading theme as the page pictures apply it, read once so that a whole picture (or every
// tile of one snapshot) uses the same colours: "Gray" inverts the page and multiplies it by the
// theme's text colour (light text on black); other themes multiply the page by the theme's page
// colour unless that is white ("Default", "White").
// Thread contract: a plain value; current() may be called on any thread.
#include <QColor>

class QPainter;
class QRectF;

class PageTheme
{
public:
    // Whether a non-Gray theme tints with its page colour: the tiled page view and the render
    // operation do, the plain page view (which draws pages written out to files) does not.
    enum class PageColour { Ignore, Multiply };

    static PageTheme current(PageColour pageColour);

    // Applies the theme over what `area` (painter coordinates) holds, and leaves the painter in
    // normal blending.
    void apply(QPainter &painter, const QRectF &area) const;

    bool operator==(const PageTheme &) const = default;

private:
    bool m_invert = false;
    QColor m_multiply; // invalid: no multiply pass
};
