#pragma once
// A note of a bound notebook as its service note: the title, the ENML body and the resources it
// names. The body holds, in order: the excerpt section (excerpt pictures, excerpt text, the book
// line and the prompt line) when the note has a place in its book; one section per comment item
// (text, rich HTML reduced to what ENML allows, drawings with their page pictures, recordings, a
// merged note's archived record with its excerpt), each closed by the separator; then the links
// to the note's children. Media missing from the store are left out silently.
//
// The body starts with the XML declaration and the ENML 2 document type; everything inside
// en-note is written by the XML writer or is text this class escaped itself, so every body is
// well-formed and stays within the ENML grammar.
//
// Thread contract: the calling thread's store context (CvModelTool) is read; nothing is changed.
#include <edam/Types_types.h>

#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

class CvBookNote;

class NoteEnmlEncoder
{
public:
    // A link to a child note in the body: its service guid and title.
    struct ChildLink
    {
        QString guid;
        QString title;
    };
    // Where note links point: the signed-in user's id and the account's shard.
    struct LinkBase
    {
        int userId = 0;
        QString shard;
    };

    static const QString kSeparator; // "<div><hr/></div>"
    static const QString kNoteMetadataMime; // "application/vellorance"
    static const QString kNotebookMetadataMime; // "application/vellorances"

    // The XML declaration, the ENML document type, and the opening en-note tag.
    static QString header();
    static QString footer() { return QStringLiteral("</en-note>"); }

    // Fills the service note's title, content and resources from the note, with links to
    // `children` after the last section.
    static void encode(const CvBookNote &note, edam::Note &enote, const std::vector<ChildLink> &children,
        const LinkBase &links);

    // Plain text as ENML text: "<br/>" kept as a line break, markup characters escaped, carriage
    // returns dropped, line feeds as "<br/>".
    static QString escapeText(const QString &text);
    // The excerpt's page label: "12" for a PDF place, "3:50" (page and percent) for an EPUB place;
    // empty when the place fits neither.
    static QString pageLabel(const CvBookNote &note);
    // One note link element ("evernote:///view/..." in the account's colour).
    static QString linkElement(const ChildLink &child, const LinkBase &links);
    // A resource of these bytes; with `appData` it carries that map, and the two metadata types
    // carry their file names.
    static edam::Resource resource(const QByteArray &bytes, const QString &mime,
        const std::optional<QVariantMap> &appData = std::nullopt);
    // The en-media element naming the bytes (with a pixel size when given).
    static QString mediaElement(
        const QByteArray &bytes, const QString &mime, const std::optional<QSizeF> &size = std::nullopt);
    // The HTML of a rich comment reduced to the ENML grammar.
    static QString enmlFromHtml(const QString &html);
};
