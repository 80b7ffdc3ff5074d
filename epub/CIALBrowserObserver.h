#pragma once
// What the in-app browser asks of the object that observes its downloads: whether a book file
// may be downloaded, and that a downloaded book was saved into the documents folder.
// Thread contract: main thread only.
#include <QString>

class CIALBrowserViewController;

class CIALBrowserObserver
{
public:
    virtual ~CIALBrowserObserver() = default;
    // Before downloading the file whose identity is `bookmd5`; false stops the download.
    virtual bool webViewWillDownloadFile(CIALBrowserViewController &browser, const QString &bookmd5) = 0;
    // After the book `bookmd5` was saved into the documents folder.
    virtual void webViewDownloadOK(CIALBrowserViewController &browser, const QString &bookmd5) = 0;
};
