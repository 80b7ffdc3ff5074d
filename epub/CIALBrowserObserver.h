#pragma once
// What the in-app browser asks of the object that opened it: where it may lie over the window,
// whether a book file may be downloaded, and that a downloaded book was saved into the documents
// folder.
// Thread contract: main thread only.
#include <QRectF>
#include <QString>
#include <optional>

class CIALBrowserViewController;

class CIALBrowserObserver
{
public:
    // The places the browser covers, in the coordinates of the view it lies in.
    enum class Region {
        Workspace, // the whole study workspace
        ReaderPane, // the reader pane
        ReaderPaneBesideMargin, // the reader pane without its note margin (when the margin shows)
        NoteLine, // the note line beside the page (only while the reader pane shows it)
    };

    virtual ~CIALBrowserObserver() = default;
    // Where `region` lies now; none while it is not on screen (the workspace hidden, the note line
    // not shown).
    virtual std::optional<QRectF> browserRegion(CIALBrowserViewController &browser, Region region) = 0;
    // Before downloading the file whose identity is `bookmd5`; false stops the download.
    virtual bool webViewWillDownloadFile(CIALBrowserViewController &browser, const QString &bookmd5) = 0;
    // After the book `bookmd5` was saved into the documents folder.
    virtual void webViewDownloadOK(CIALBrowserViewController &browser, const QString &bookmd5) = 0;
};
