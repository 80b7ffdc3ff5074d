#pragma once
// What the reader asks of the cloud: who is signed in (a discussion notebook's notes are editable
// by their author only) and uploading a book's file. The reader's owner sets it on the reader
// (ReaderHosts); tests set a fake.
// Thread contract: main thread only.
#include <QString>

#include <memory>

class CvBook;

class ReaderCloud
{
public:
    virtual ~ReaderCloud() = default;

    // The signed-in cloud user's record name; null before the first account check.
    virtual QString currentCloudUser() const = 0;
    // The user is signed in to the cloud.
    virtual bool iCloudAuthenticated() const = 0;
    // Uploads the book's file.
    virtual void iCloudSyncBook(const std::shared_ptr<CvBook> &book) = 0;
};
