#pragma once
// A book a web page led to, brought into the library: the one sequence of the in-app browser and
// the library's home view. A candidate named ".pdf" or ".epub" (any case) is downloaded into our
// temporary folder (TKADownloadDialog, the delegate asked about the first part's hash before the
// file counts), copied into the documents folder under a free name (a file of that name stays as it
// is), the stale ".md5" sidecar of the new name removed, and the temporary file deleted. The hash
// reported is the copied file's, once the copy is in place.
// Thread contract: main thread only.
#include "epub/TKADownloadDialog.h"
#include "platform/web/WebDownloadCandidate.h"

#include <QString>

namespace ui {
class View;
class WebView;
}

class WebBookDownload
{
public:
    enum class Result {
        Placed, // in the documents folder: path and md5 set
        NotABook, // not a PDF or EPUB name: nothing done
        Refused, // the delegate refused the first part: nothing stays
        Failed, // the transfer failed, ended short, was cancelled, or the copy failed: nothing stays
        Busy, // another download runs: refused at once
    };
    struct Outcome
    {
        Result result = Result::Failed;
        QString path; // the book in the documents folder
        QString md5; // its first part's hash, 32 hex digits
    };

    WebBookDownload(ui::WebView &view, const ui::WebDownloadCandidate &candidate);

    void setDelegate(TKADownloadDialogDelegate *delegate) { m_dialog.setDelegate(delegate); }
    void setDisplayHost(ui::View *host) { m_dialog.setDisplayHost(host); }
    // Runs to the end (the event loop turning meanwhile).
    Outcome run();
    // Stops a running download; run() then answers Failed and nothing stays.
    void cancel() { m_dialog.cancel(); }

    static bool isBookName(const QString &name);
    // Whether a page shows a response of `mimeType` itself (pages and common pictures): never a
    // download.
    static bool isShownType(const QString &mimeType);
    // Copies `downloaded` into the documents folder under a free form of `name`; its path, or empty
    // when the copy failed (nothing then stays).
    static QString placeInLibrary(const QString &downloaded, const QString &name);

private:
    ui::WebDownloadCandidate m_candidate;
    TKADownloadDialog m_dialog;
};
