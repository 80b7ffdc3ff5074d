#pragma once
// One download a web page led to, run to its end while the caller waits: the transfer of a web
// view's download candidate (ui::WebDownload: the page's cookies and credential, safe names, our
// folders only, time-outs) behind a progress display over the window, the event loop turning in
// slices of kWaitSliceMs meanwhile (input goes on).
//
// File mode (DownloadToFile): the first kHeadLimit bytes are kept in memory as they arrive; once
// more than that has come (or at the end, for a shorter file) their hash (FileMD5: the first
// 61,440 bytes, the short form of the book identity) is offered to the delegate before the file
// counts; a refusal cancels the transfer and the partly written file goes. Memory mode
// (DownloadToMemory) hands the body over in memory and leaves no file.
//
// Results: true only for a whole body in place (at least the announced length, or, with none
// announced, a connection that ended without error). False, with lastError() saying why, for a
// refusal, a file that could not be made, a transfer that failed or was cancelled, and for a second
// download asked for while one runs (refused at once: only one runs, and none starts inside the
// wait of another). The display shows the share received while the length is known and turns
// into a spinner at 100 %.
//
// The transfer itself is replaceable (setTransfer): tests of the home view decide its outcome
// without a network.
// Thread contract: main thread only.
#include "platform/web/WebDownloadCandidate.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace ui {
class ProgressHud;
class View;
class WebDownload;
class WebView;
}

class TKADownloadDialogDelegate
{
public:
    virtual ~TKADownloadDialogDelegate() = default;
    // The first part's hash of the file arriving; false stops the download and nothing stays.
    virtual bool willDownloadFile(const QString &fileMD5) = 0;
};

class TKADownloadDialog
{
public:
    static constexpr int kWaitSliceMs = 100;
    static constexpr qint64 kHeadLimit = 65536;
    static constexpr int kHashChunk = 4096;

    struct Outcome
    {
        QString filePath; // empty when the transfer failed
        qint64 expectedBytes = -1; // what the server announced; -1 when unknown
    };
    using Transfer = std::function<Outcome(
        ui::WebView &view, const ui::WebDownloadCandidate &candidate, const QString &folder)>;
    // Null restores the real transfer.
    static void setTransfer(Transfer transfer);
    // Whether a download is running now (in this process).
    static bool isRunning();

    TKADownloadDialog(ui::WebView &view, const ui::WebDownloadCandidate &candidate);
    ~TKADownloadDialog();
    TKADownloadDialog(const TKADownloadDialog &) = delete;
    TKADownloadDialog &operator=(const TKADownloadDialog &) = delete;

    // Not owned; asked before the file counts.
    void setDelegate(TKADownloadDialogDelegate *delegate) { m_delegate = delegate; }
    // Where the progress display goes (the window's root view); none: no display.
    void setDisplayHost(ui::View *host) { m_host = host; }

    // Into `folder` (one of ours) under the candidate's safe name, made unique there.
    bool DownloadToFile(const QString &folder);
    // Into `buffer`; nothing stays on disk.
    bool DownloadToMemory(QByteArray &buffer);
    // Stops a running download: nothing stays, and the result is false.
    void cancel();

    QString filePath() const { return m_filePath; }
    // The first part's hash: 32 lower-case hex digits; empty before it was made.
    QString FileMD5() const { return m_fileMD5; }
    qint64 expectedBytes() const { return m_expected; }
    QString lastError() const { return m_lastError; }
    // Whether the delegate refused the file's first part.
    bool wasRefused() const { return m_refused; }
    ui::ProgressHud *progressDisplay() const { return m_hud.get(); }

private:
    bool run(const QString &folder);
    bool runOverride(const QString &folder);
    void onProgress(qint64 received, qint64 expected);
    // Offers the head's hash once; false when the delegate refused.
    bool offerHead();
    void showDisplay();
    void hideDisplay();

    ui::WebView &m_view;
    ui::WebDownloadCandidate m_candidate;
    TKADownloadDialogDelegate *m_delegate = nullptr;
    ui::View *m_host = nullptr;
    std::unique_ptr<ui::WebDownload> m_download;
    std::shared_ptr<ui::ProgressHud> m_hud;
    QString m_filePath;
    QString m_fileMD5;
    qint64 m_expected = -1;
    QString m_lastError;
    bool m_refused = false;
    bool m_cancelled = false;
};
