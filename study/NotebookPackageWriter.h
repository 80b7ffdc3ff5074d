#pragma once
// Writes the notebook package the reader pane offers for sharing, into the temporary folder: the
// notebook's own store alone ("<name>.vellorances"), or zipped with the notebook's book files
// into "<name>.vellorapkg". The name is the notebook's export name (its title and the export
// time), its title part cut on a character boundary so that the whole file name, time stamp and
// extension kept, fits the 255 bytes of a file name, also as the store's journal while it is
// written ("<name>.vellorances-journal").
//
// With books, a fresh folder in the temporary folder gathers the store and a copy of each book of
// the notebook (its extra books, then its main book) under the book's plain file name; books the
// library does not know, a second book of an earlier book's name, and a book whose file name is no
// plain name (a folder part, "." or "..") are left out. The zip then holds every file of that
// folder at its root.
//
// Any failure (no temporary folder, the store export, a copy, the zip) answers an empty result
// path and removes what this call made; a notebook id that names no notebook writes nothing.
// Thread contract: the main thread (the store export reads the main context).
#include <QString>
#include <QStringList>

class CvTopic;

class NotebookPackageWriter
{
public:
    static inline const QString kStoreExtension = QStringLiteral("vellorances");
    static inline const QString kPackageExtension = QStringLiteral("vellorapkg");
    // Longest file name in UTF-8 bytes.
    static constexpr int kMaxFileNameBytes = 255;

    struct Result
    {
        QString path; // the file to offer; empty on failure
        QString folder; // with books: the folder the package was gathered in
        QStringList leftOut; // book ids and file names not put in the package
    };
    static Result write(const QString &topicid, bool withBooks);

    // `exportName` (a title followed by its time stamp "(yyyy-MM-dd-HH-mm-ss)") with its title
    // cut so that "<name>.vellorances-journal" fits kMaxFileNameBytes.
    static QString fittedExportName(const QString &exportName);

    // Removes what a written result left in the temporary folder.
    static void discard(const Result &result);
};
