#pragma once
// SearchRecord: one row of the book search's result list, a text hit or a listed page, as the
// search makes it on its queue and the reader pane shows it.
//
// The record crosses from the reader to the pane as a notification's user info, so it has a value
// form there: {"page": int (1-based), "image": PNG bytes} plus "rect" (page coordinates) for a
// text hit. toMap and fromMap are the one pair that writes and reads it.
// Thread contract: a plain value, reentrant.
#include <QByteArray>
#include <QRectF>
#include <QVariantMap>

#include <optional>

struct SearchRecord
{
    int page = 0;
    // The hit's rectangle on the page (page coordinates, y upwards); none for a listed page.
    std::optional<QRectF> rect;
    // The picture the row shows: the strip around a hit or the page's thumbnail (PNG).
    QByteArray image;

    bool operator==(const SearchRecord &other) const = default;

    // The value form. A missing page reads as 0, a missing or mistyped "rect" as none.
    QVariantMap toMap() const;
    static SearchRecord fromMap(const QVariantMap &map);
};
