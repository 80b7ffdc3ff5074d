#pragma once
// The Dropbox folder browser of one folder of the account's file system. A stand-in until the
// Dropbox screens are built: titled "Dropbox" at the root path and with the folder's name
// otherwise, it records its creation with the path (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>

class DropboxFolderListController : public ui::ViewController
{
public:
    static const QString kRootPath; // "/"

    explicit DropboxFolderListController(const QString &path);
    const QString &path() const { return m_path; }

private:
    QString m_path;
};
