/*
 * Runs one web download to its end and keeps the result. downloadToFolder() picks the installed
 * replacement or realTransfer(), then copies the Outcome into the members that the getters read.
 * An empty file path is what marks a failure.
 */
#include "app/TKADownloadDialog.h"

#include "base/BookIdentity.h"
#include "platform/web/WebDownload.h"
#include "platform/web/WebView.h"

#include <QEventLoop>

namespace {

TKADownloadDialog::Transfer &transferOverride()
{
    // One static shared by all dialogs: a replacement stays in force until the next setTransfer().
    static TKADownloadDialog::Transfer transfer;
    return transfer;
}

} // namespace

void TKADownloadDialog::setTransfer(Transfer transfer)
{
    transferOverride() = std::move(transfer);
}

TKADownloadDialog::TKADownloadDialog(ui::WebView &view, const ui::WebDownloadCandidate &candidate)
    : m_view(view)
    , m_candidate(candidate)
{
}

bool TKADownloadDialog::downloadToFolder(const QString &folder)
{
    const Outcome outcome = transferOverride() ? transferOverride()(m_view, m_candidate, folder)
                                               : realTransfer(m_view, m_candidate, folder);
    // All three results are overwritten on each call, so a failed second download also clears the
    // path and identity of the first.
    m_filePath = outcome.filePath;
    m_expected = outcome.expectedBytes;
    m_fileMD5 = m_filePath.isEmpty() ? QString() : BookFileMD5(m_filePath);
    return !m_filePath.isEmpty();
}

TKADownloadDialog::Outcome TKADownloadDialog::realTransfer(
    ui::WebView &view, const ui::WebDownloadCandidate &candidate, const QString &folder)
{
    std::unique_ptr<ui::WebDownload> download = view.takeDownload(candidate);
    QEventLoop loop;
    QObject::connect(download.get(), &ui::WebDownload::finished, &loop, &QEventLoop::quit);
    download->start(folder);
    // finished() comes once, a turn after start() at the earliest (also for a refused start), so
    // the loop is always running when it arrives.
    loop.exec();
    Outcome outcome;
    outcome.expectedBytes = download->expectedBytes();
    // The announced length is reported even for a failed transfer, but a path only in the Finished
    // state.
    if (download->state() == ui::WebDownload::State::Finished)
        outcome.filePath = download->filePath();
    return outcome;
}
