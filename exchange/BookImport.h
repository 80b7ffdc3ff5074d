#pragma once
// The one way a PDF or EPUB file from outside enters the library (the file panel, files handed to
// the application, shelf drops, books received with a notebook): importBook() copies the file into
// the documents folder under a free name (base/FreeFileName.h), makes its Book record and settings
// and gives the book a current notebook, then saves. A book whose identity the store already knows
// is never copied twice: only its notebook assignment is applied.
//
// Failures, each before any record is made and answering null (the caller tells the user):
//   - the source cannot be read (it has no identity): nothing happens;
//   - the copy into the folder fails: whatever part of it was written is removed;
//   - the save fails: the store rolls the new record back, and the copy made for it is removed.
// A source that already lies in the documents folder (not in a folder below it) is taken where it
// lies instead of being copied beside itself.
//
// Thread contract: the calling thread's store context (main thread in the application).
#include <QString>
#include <QStringList>

class BookImport
{
public:
    struct Options
    {
        QString currentTag; // the library's selected tag, given to a new book without tags
        // Identities of the books we ship as samples: importing one is not the user adding a file.
        QStringList sampleIdentities;
    };

    // The imported book's identity (md5real: 64 characters), or null on a failure above. A
    // `topicId` that names no notebook leaves the book in its own notebook.
    static QString importBook(const QString &sourcePath, const QString &topicId, const Options &options);
};
