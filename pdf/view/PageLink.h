#pragma once
// PageLink: a link on a PDF page as the reader follows it: to a page of the same document or to a
// web address, with the rectangle it covers (page coordinates, y upwards).
// Thread contract: a plain value.
#include <QRectF>
#include <QString>

struct PageLink
{
    enum class Type {
        ScrollTo, // to `pageNo` of this document (1-based)
        LaunchURL, // to `url`, an http, https or bare "www" address
    };

    Type type = Type::ScrollTo;
    int pageNo = 0;
    QString url;
    QRectF rect;

    bool operator==(const PageLink &other) const = default;
};
