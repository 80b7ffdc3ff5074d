#pragma once
// A small pill with a count or a short text, usually at a corner of a button or cell. It sizes
// itself to its text (never narrower than tall) and hides itself when the text is empty (or "0"
// with hidesWhenZero). Its look comes from its style: fill, frame, shine and scale.
// Thread contract: main thread only.
#include "platform/uikit/BadgeViewStyle.h"
#include "platform/uikit/View.h"

#include <QFont>
#include <QString>

namespace ui {

class BadgeView : public View
{
public:
    enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };
    static constexpr qreal kHorizontalPadding = 6;
    static constexpr qreal kVerticalPadding = 2;

    explicit BadgeView(const QRectF &frame = {});

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    void setValue(int value) { setText(QString::number(value)); }
    bool hidesWhenZero() const { return m_hidesWhenZero; }
    void setHidesWhenZero(bool on);
    const BadgeViewStyle &style() const { return m_style; }
    void setStyle(const BadgeViewStyle &style);
    // The family and weight of the text; its size comes from the style (times its scale).
    const QFont &font() const { return m_font; }
    void setFont(const QFont &font);

    // Centres the badge on a corner of its superview's bounds, moved by `offset`.
    void placeAtCorner(Corner corner, const QPointF &offset = {});

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    void refresh();
    QFont scaledFont() const;

    QString m_text;
    bool m_hidesWhenZero = true;
    BadgeViewStyle m_style;
    QFont m_font;
};

} // namespace ui
