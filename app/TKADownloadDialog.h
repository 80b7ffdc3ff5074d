#pragma once
// The download of one book a web page led to: the transfer of a web view's download candidate
// into a folder, with the page's cookies and credential (ui::WebView::takeDownload()), run to its
// end before downloadToFolder() returns (the caller's event loop keeps turning meanwhile). A
// finished transfer knows its file and the file's identity (FileMD5); a failed one knows neither
// and leaves no file behind.
//
// The transfer itself is replaceable (setTransfer): the home view's tests decide its outcome
// without a network.
// Thread contract: main thread only.
#include "platform/web/WebDownloadCandidate.h"

#include <QString>
#include <functional>

namespace ui {
class WebView;
}

class TKADownloadDialog
{
public:
    struct Outcome
    {
        QString filePath; // empty when the transfer failed
        qint64 expectedBytes = -1; // what the server announced; -1 when unknown
    };
    using Transfer = std::function<Outcome(
        ui::WebView &view, const ui::WebDownloadCandidate &candidate, const QString &folder)>;
    // Null restores the real transfer.
    static void setTransfer(Transfer transfer);

    TKADownloadDialog(ui::WebView &view, const ui::WebDownloadCandidate &candidate);

    // Answers whether a file arrived.
    bool downloadToFolder(const QString &folder);
    QString filePath() const { return m_filePath; }
    // The identity of the downloaded file; empty when nothing arrived or it cannot be read.
    QString FileMD5() const { return m_fileMD5; }
    // The length announced by the server, -1 when unknown.
    qint64 expectedBytes() const { return m_expected; }

private:
    static Outcome realTransfer(
        ui::WebView &view, const ui::WebDownloadCandidate &candidate, const QString &folder);

    ui::WebView &m_view;
    ui::WebDownloadCandidate m_candidate;
    QString m_filePath;
    QString m_fileMD5;
    qint64 m_expected = -1;
};
