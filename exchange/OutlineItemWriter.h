#pragma once
// Writes the notes of a notebook as OmniOutliner 3 items: one `item` per note (short id form,
// always expanded) with two column values (the title and excerpt, the hashtags) or four when the
// note or its first link target has a place in a book (also the book's title, and the page with a
// link back into the application), the comments as the item's note, and `children` holding the
// subtree. Pictures and voice recordings become attachments of the document folder, one file per
// media key; every use writes its own `cell`.
//
// Media keys that are not 32 lower-case hex digits, and media without data, are left out like a
// picture without data. Failures: a media file that cannot be written makes ok() false.
// Thread contract: the export's thread (reads its context).
#include "exchange/ExportNoteTable.h"

#include <QSet>
#include <QString>

namespace xml {
class XmlWriter;
}
class CvBookNote;
class RgbaColor;

class OutlineItemWriter
{
public:
    OutlineItemWriter(const ExportNoteTable &table, xml::XmlWriter &items, xml::XmlWriter &attachments,
        const QString &folder);

    // Writes every root with its subtree; false on the first failure.
    bool writeAll();
    const QString &failure() const { return m_failure; }

    // The page column's text of a note's book place: "12" for a PDF page, "12:05" for an EPUB
    // page at 5 per cent, empty otherwise.
    static QString pageText(const CvBookNote &note);

private:
    void writeItem(int index);
    void writeValues(const CvBookNote &note);
    void writeComments(const CvBookNote &note);
    void writeExcerptRuns(const QString &text, const RgbaColor &color);
    void writeStyledLit(const QString &key, const QString &value, const QString &text);
    void writeColor(const RgbaColor &color);
    // Records the attachment of `md5` (its file written once); false when left out.
    bool attach(const QString &md5, const QString &extension);
    void writeCell(const QString &md5);
    void fail(const QString &why);

    const ExportNoteTable &m_table;
    xml::XmlWriter &m_items;
    xml::XmlWriter &m_attachments;
    QString m_folder;
    QSet<QString> m_attached;
    QString m_failure;
};
