#pragma once
// What the home web view asks its observer (the root) about downloaded books.
// Thread contract: main thread only.
#include <QString>

class CvUIWebView;

class CvUIWebViewDelegate
{
public:
    virtual ~CvUIWebViewDelegate() = default;
    // Asked before a book is downloaded; false refuses the download.
    virtual bool webViewWillDownloadFile(CvUIWebView &view, const QString &bookmd5) { return true; }
    // A downloaded book is in the documents folder under the identity `bookmd5`.
    virtual void webViewDownloadOK(CvUIWebView &view, const QString &bookmd5) { }
};
