#pragma once
// A service note's body read back into the values of a note: the body cleaned of its en-note tags
// and note links (the links' guids collected), split at the separators into sections that each
// get back the tags the separator cut through, the excerpt section (text, picture, further
// pictures placed on pages) and one comment item per other section. Also the title without its
// bracketed runs, the hashtags of the service's tags, and the recognition text of the resources.
//
// Outside input throughout: a body that does not parse as XML gives sections without added tags;
// rich HTML is cleaned (ui::HtmlCleaner) before it becomes a comment; a JPEG is redrawn as PNG
// only when its header names a sane size; recognition XML that does not parse adds nothing.
//
// Thread contract: media are read from and stored into the calling thread's store context
// (CvModelTool); the service is reached only through the Host.
#include <edam/Types_types.h>

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class NoteEnmlDecoder
{
public:
    struct MediaRef
    {
        QString type;
        QString hash;
        bool operator==(const MediaRef &) const = default;
    };
    struct Section
    {
        QString html; // the prepared section
        QString text; // its plain text
    };
    // What decoding needs from the pass.
    class Host
    {
    public:
        virtual ~Host() = default;
        // Stores the media the store lacks from the full service note.
        virtual void fetchMedia(const QList<MediaRef> &media) = 0;
        // The comment item of a merged note carried as the metadata attachment `hash`; nullopt when
        // the service note has no such attachment.
        virtual std::optional<QVariantMap> mergedNoteItem(const QString &hash) = 0;
    };
    struct Body
    {
        QString excerptText; // empty when none came
        QVariantMap excerptPicture; // {"paint", "size"}; empty when none
        QVariantList highlights; // pictures placed on pages
        QVariantList items;
    };
    struct Recognition
    {
        QString text;
        QByteArray xml;
        int largestUsn = 0;
    };

    // The inner body without en-note tags and note links; `links` (when given) receives the linked
    // note guids in body order, each once.
    static QString cleanBody(const QString &enml, QStringList *links = nullptr);
    // For each hr, its enclosing element names, innermost first; empty lists when the body does
    // not parse.
    static QList<QStringList> hrParents(const QString &body);
    static QList<Section> sections(const QString &body);
    static QString decodeTitle(const QString &title);
    static QString plainText(const QString &fragment);
    static QList<MediaRef> findMedia(const QString &fragment);
    // "#name" for each tag made only of letters, digits and "_".
    static QStringList hashtags(const std::vector<std::string> &tagNames);
    // The comment items (and, with `hasStartPage`, the excerpt) of a cleaned body.
    static Body decodeBody(const QString &body, bool hasStartPage, const QVariantMap &appData, Host &host);
    // The pixel size of stored picture media, read from its header; empty when it is none.
    static QSizeF imageSize(const QString &key);
    // A stored JPEG redrawn as PNG (at most 1024 pixels wide) and stored; its key, or empty when
    // the picture is missing, unreadable or claims an absurd size.
    static QString jpegAsPng(const QString &key);
    // The recognition index of the resources, or nullopt when none has one.
    static std::optional<Recognition> recognition(const std::vector<edam::Resource> &resources);
    // A "%f,%f,%f,%f,%d" text: the rectangle and page.
    static std::pair<QRectF, int> rectAndPage(const QString &text);
};
