#pragma once
// Reads what was dropped onto a note into the items the reader turns into note content: pictures,
// strings and rich items. Each pasteboard item is read by the first rule that fits it: a file
// (a picture, or else a short UTF-8 text), a note link of our private type, a piece of a web page
// with pictures (a rich item whose pictures are stored as media; they come as data: sources in its
// HTML or as picture files and data beside it in the same drop), rich text with more than one
// format run, a PNG. When no item gave anything, the drop's pictures are taken, and failing
// those its strings.
//
// Everything read is outside input: a file is sized before it is read and read only when it can
// be what we keep (a picture of at most kMaxPictureFileBytes, a text of at most
// kMaxStringFileBytes); HTML is stored only after the HTML cleaner; nothing a page points at is
// fetched. Unreadable files, broken HTML or RTF and undecodable pictures are passed over.
// Thread contract: main thread (pictures of web pages go to the main store context).
#include "reader/DropHtmlPictures.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class DropReader
{
public:
    struct Item
    {
        enum class Kind { Picture, String, Rich };
        Kind kind = Kind::String;
        QImage picture;
        QString string;
        // {"html", "medialst", "text"} of a web page with pictures, or {"html", "rtf", "text"}.
        QVariantMap rich;
        // The string came under our private note-link type (only then may a note URL in it move
        // or copy notes).
        bool noteLink = false;
        // The text of the item: the string, a rich item's "text", empty for a picture.
        QString text() const;
    };
    // The drop as its pasteboard (or a drag's own item list) offers it.
    struct Drop
    {
        QList<QVariantMap> items;
        QList<QImage> images;
        QStringList strings;
    };
    struct Result
    {
        QList<Item> items;
        bool linkDropped = false;
        bool archiveDropped = false;
    };

    static Result read(const Drop &drop);
    // HTML to plain text with paragraph and list breaks kept.
    static QString processPlainText(const QString &html);

    static constexpr qint64 kMaxStringFileBytes = 65536;
    static constexpr qint64 kMaxPictureFileBytes = 64 * 1024 * 1024;

private:
    // The pictures beside a piece of a web page: on this desktop a browser hands over the page's
    // HTML with the picture files and picture data of the same drop next to it, where a web
    // archive would hold them as its subresources. They are taken out of the items they came in.
    struct PagePictures
    {
        QList<QVariantMap> items; // the drop's items without the pictures taken
        QList<DropHtmlPictures::Resource> resources;
        int pictureData = 0; // items whose picture data was taken
    };
    static PagePictures takePagePictures(const Drop &drop);
    // The bytes of a picture file, when its size allows one and they make a picture.
    static std::optional<QByteArray> readPictureFile(const QString &path, qint64 size);
    static bool readFile(const QVariantMap &item, Result &result);
    static bool readWebArchive(const QVariantMap &item, bool picturesBeside,
        const QList<DropHtmlPictures::Resource> &pagePictures, Result &result, QString *keptHtml);
    static bool readRichText(const QVariantMap &item, const QString &keptHtml, Result &result);
};
