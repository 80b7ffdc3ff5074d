#pragma once
// The sample books' text and the two files made from it: a PDF written object by object (fixed
// bytes for fixed text: no dates, no generator names) and an EPUB 3 book. Used at build time only.
// Thread contract: reentrant.
#include <QString>
#include <QStringList>

namespace samples {

struct Chapter
{
    QString title;
    QStringList paragraphs;
};

// The PDF's pages (one chapter a page) and the EPUB's chapters.
QList<Chapter> noteTakingChapters();
QList<Chapter> readLaterChapters();

// Writes the PDF of `chapters` (US Letter, Helvetica); false when the file cannot be written.
bool writePdf(const QString &path, const QString &title, const QList<Chapter> &chapters);
// Writes the EPUB of `chapters`; false when the archive cannot be written.
bool writeEpub(
    const QString &path, const QString &title, const QString &author, const QList<Chapter> &chapters);

} // namespace samples
