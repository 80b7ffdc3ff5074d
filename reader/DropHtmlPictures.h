#pragma once
// The pictures a piece of a web page brings along when it is dropped onto a note. A browser hands
// over the selection's HTML and its page address; the pictures that travel with it are the
// "data:image/..." sources inside that HTML and the picture files and picture data of the same
// drop (DropReader gathers those). Each one that decodes is stored as PNG media under
// the MD5 of that PNG, and its img tag becomes an "en-media" element naming that hash, the way
// stored rich comments refer to their pictures. Every other img tag (a remote or local source the
// drop did not bring) is removed, so nothing is ever fetched for it.
//
// Sources are untrusted: a picture is decoded only from at most kMaxPictureBytes of data, and the
// rewritten HTML still has to pass the HTML cleaner before it is stored.
// Thread contract: main thread (media go to the main store context).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class DropHtmlPictures
{
public:
    // A picture travelling with the HTML: its address (the whole data: URL, or the address of the
    // file or picture it came as; empty when it came unnamed) and its bytes.
    struct Resource
    {
        QString url;
        QString mimeType;
        QByteArray data;
    };
    struct Result
    {
        QString html;
        // {"hash": md5, "type": "image/png"} per stored picture, each hash once, in order.
        QVariantList medialst;
    };

    // The data: picture sources of the img tags, each address once, in order of appearance.
    static QList<Resource> dataPictures(const QString &html);
    // Stores the resources that make pictures as media and rewrites the img tags of html: a tag
    // whose source is a stored resource becomes "en-media" (type "image/png", the hash, its other
    // attributes but src and srcset), any other img tag is removed.
    static Result apply(const QString &html, const QList<Resource> &resources);
    // Whether the img tag's sources name the resource: a data: address only its own tag, any
    // other address by the last component of its path in src or, failing that, srcset.
    static bool tagMatches(const QString &src, const QString &srcset, const QString &resourceUrl);

    static constexpr qsizetype kMaxPictureBytes = 64 * 1024 * 1024;
};
