#pragma once
// Writes the notes of a notebook into the three generated parts of a Word document: one numbered
// heading paragraph per note (its own numbering instance, style "Heading<level+1>" up to
// "Heading14", outline level and list level the real depth), with a bookmark, the title, a field
// linking back to the note in the application (" >>") and the excerpt; then a paragraph with the
// comments, where a link to another note of the table becomes a REF field to that note's bookmark;
// then a spacer paragraph.
//
// Names and ids from note data never reach markup unescaped: bookmark names are "_Ref" and the
// id's last 8 characters kept to letters, digits and "_", made unique in the file; note URLs in
// field instructions are percent-encoded. Pictures are stored once per media key ("word/media/
// <md5>.png", relationship "rId<k>" from 4); keys that are not 32 lower-case hex digits, media
// without data and data that is no image are left out like pictures without data. A picture is
// 5.39 inches wide less a sixth of an inch per level, never narrower than one inch.
//
// Failures: the first failed write of a picture file or of a writer makes ok() false with a
// reason; the export then offers nothing.
// Thread contract: the export's thread (reads its context).
#include "exchange/ExportNoteTable.h"

#include <QHash>
#include <QString>

namespace xml {
class XmlWriter;
}
class CvBookNote;
class RgbaColor;

class WordNoteWriter
{
public:
    struct Writers
    {
        xml::XmlWriter &document;
        xml::XmlWriter &relationships;
        xml::XmlWriter &numbering;
    };
    // `folder` is the document folder ("word/media" below it); `imageTemplate` the inline picture
    // with its eight marks.
    WordNoteWriter(
        const ExportNoteTable &table, Writers writers, const QString &folder, QString imageTemplate);

    // Writes every entry in table order; false on the first failure.
    bool writeAll();
    bool ok() const { return m_failure.isEmpty(); }
    const QString &failure() const { return m_failure; }

    static constexpr long long kPictureWidth = 4927600; // 5.39 inches in EMU
    static constexpr long long kLevelStep = 152400; // one sixth of an inch
    static constexpr long long kMinPictureWidth = 914400; // one inch

private:
    void writeNote(int index);
    void writeHeadingProperties(int index, int level);
    void writeComments(const CvBookNote &note, int level);
    void startNoteParagraph(int level);
    void writeExcerptRuns(const QString &text, const RgbaColor &color, bool link);
    void writeNoteLink(const CvBookNote &note);
    void writeFieldRun(const QString &element, const QString &value);
    void writeTextRun(const QString &text, bool shaded);
    void writeBreak();
    // Writes the picture of `md5` when its data is an image; false when left out.
    bool writePicture(const QString &md5, const CvBookNote &note, int level);
    void fail(const QString &why);

    const ExportNoteTable &m_table;
    Writers m_w;
    QString m_folder;
    QString m_imageTemplate;
    QHash<QString, QString> m_bookmarks; // note id -> bookmark name
    QHash<QString, int> m_pictures; // media key -> relationship number
    QString m_failure;
};
