/*
 * Runs one download to its end inside the caller's call, either by turning the event loop around a
 * ui::WebDownload or by calling the installed replacement. Both public downloads go through run(),
 * which resets the results of the last one and holds s_running, shared by all dialogs, until the
 * transfer is over. Progress signals arrive during the wait; they offer the first part's hash to
 * the delegate and move the display. A refusal, a failure or a cancel ends with false and a reason
 * in m_lastError.
 */
#include "epub/TKADownloadDialog.h"

#include "base/BookIdentity.h"
#include "base/Localized.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/View.h"
#include "platform/web/WebDownload.h"
#include "platform/web/WebView.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QtMath>

namespace {

TKADownloadDialog::Transfer &transferOverride()
{
    static TKADownloadDialog::Transfer transfer;
    return transfer;
}

bool s_running = false;

// The hash of a file's first part, from bytes in memory.
QString headHash(const QByteArray &head)
{
    // The hash function reads from a device, so the bytes are wrapped in one. An empty result
    // means failure, which the callers treat as a refusal.
    QBuffer buffer;
    buffer.setData(head);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return FileHeadMD5HexFromHandle(buffer, TKADownloadDialog::kHashChunk, TKADownloadDialog::kHeadLimit);
}

} // namespace

void TKADownloadDialog::setTransfer(Transfer transfer)
{
    transferOverride() = std::move(transfer);
}

bool TKADownloadDialog::isRunning()
{
    return s_running;
}

TKADownloadDialog::TKADownloadDialog(ui::WebView &view, const ui::WebDownloadCandidate &candidate)
    : m_view(view)
    , m_candidate(candidate)
    , m_expected(candidate.expectedLength)
{
}

TKADownloadDialog::~TKADownloadDialog()
{
    hideDisplay();
}

bool TKADownloadDialog::DownloadToFile(const QString &folder)
{
    return run(folder);
}

bool TKADownloadDialog::DownloadToMemory(QByteArray &buffer)
{
    buffer.clear();
    // Through our temporary folder, read back and removed: the transfer writes files only. Nobody
    // is asked about a body kept in memory.
    TKADownloadDialogDelegate *delegate = std::exchange(m_delegate, nullptr);
    const bool arrived = run(fnd::StandardFolders::temporaryFolder());
    // Put back before either way out, so a failed transfer does not leave the dialog without its
    // delegate.
    m_delegate = delegate;
    if (!arrived)
        return false;
    QFile file(m_filePath);
    const bool read = file.open(QIODevice::ReadOnly);
    if (read)
        buffer = file.readAll();
    file.close();
    QFile::remove(m_filePath);
    // The file is gone, so filePath() must not name it; the hash stays readable.
    m_filePath.clear();
    if (!read)
        m_lastError = QStringLiteral("the body cannot be read back");
    return read;
}

void TKADownloadDialog::cancel()
{
    m_cancelled = true;
    if (m_download)
        m_download->cancel();
}

bool TKADownloadDialog::run(const QString &folder)
{
    m_filePath.clear();
    m_fileMD5.clear();
    m_lastError.clear();
    m_refused = false;
    m_cancelled = false;
    if (s_running) {
        // Asked from inside another download's wait: refused, never nested.
        m_lastError = QStringLiteral("another download is running");
        return false;
    }
    // Set before the event loop turns, because an event handled during the wait may ask for
    // another download.
    s_running = true;
    const bool ok = transferOverride() ? runOverride(folder) : [&] {
        m_download = m_view.takeDownload(m_candidate);
        m_download->setHeadLimit(kHeadLimit);
        bool done = false;
        // Connected before start() so the signal cannot be missed. The handler refers to the local
        // done, which is why m_download is reset before this block returns.
        QObject::connect(m_download.get(), &ui::WebDownload::finished, [&done] { done = true; });
        QObject::connect(m_download.get(), &ui::WebDownload::progressed,
            [this](qint64 received, qint64 expected) { onProgress(received, expected); });
        showDisplay();
        m_download->start(folder);
        // finished() comes once, a turn after start() at the earliest (also for a refused start).
        while (!done)
            QCoreApplication::processEvents(
                QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, kWaitSliceMs);
        hideDisplay();
        m_expected = m_download->expectedBytes();
        // A cancel makes the result false even if the transfer had already reached Finished.
        bool whole = m_download->state() == ui::WebDownload::State::Finished && !m_cancelled;
        if (whole && m_fileMD5.isEmpty() && !offerHead()) {
            // The whole body came in one piece: the delegate is asked now, and a refusal leaves nothing.
            QFile::remove(m_download->filePath());
            whole = false;
        }
        if (whole) {
            m_filePath = m_download->filePath();
        } else if (m_lastError.isEmpty()) {
            m_lastError = m_cancelled ? QStringLiteral("cancelled") : m_download->errorString();
        }
        m_download.reset();
        return whole;
    }();
    s_running = false;
    return ok;
}

// Applies the same rules to a replacement's finished file: long enough, then accepted by the
// delegate. The first part is read back from disk here, since no bytes were seen arriving.
bool TKADownloadDialog::runOverride(const QString &folder)
{
    const Outcome outcome = transferOverride()(m_view, m_candidate, folder);
    m_expected = outcome.expectedBytes;
    if (outcome.filePath.isEmpty()) {
        m_lastError = QStringLiteral("the transfer failed");
        return false;
    }
    QFile file(outcome.filePath);
    // A length of -1 skips the size test. With 5000 bytes announced, a file of 4200 is short,
    // while a longer one passes.
    if (!file.open(QIODevice::ReadOnly) || (m_expected >= 0 && file.size() < m_expected)) {
        m_lastError = QStringLiteral("the body ended short");
        file.close();
        QFile::remove(outcome.filePath);
        return false;
    }
    const QByteArray head = file.read(kHeadLimit);
    file.close();
    m_fileMD5 = headHash(head);
    if (m_fileMD5.isEmpty() || (m_delegate && !m_delegate->willDownloadFile(m_fileMD5))) {
        m_refused = true;
        m_lastError = QStringLiteral("refused");
        QFile::remove(outcome.filePath);
        return false;
    }
    m_filePath = outcome.filePath;
    return true;
}

bool TKADownloadDialog::offerHead()
{
    if (!m_download)
        return false;
    m_fileMD5 = headHash(m_download->head());
    // The empty test comes first, so the delegate is never asked about an empty hash. Without a
    // delegate any hash is accepted.
    if (m_fileMD5.isEmpty() || (m_delegate && !m_delegate->willDownloadFile(m_fileMD5))) {
        m_refused = true;
        m_lastError = QStringLiteral("refused");
        return false;
    }
    return true;
}

void TKADownloadDialog::onProgress(qint64 received, qint64 expected)
{
    // The first part is offered once more than it has come, so its hash is that of the file's
    // start whatever follows.
    if (m_fileMD5.isEmpty() && !m_refused && received > kHeadLimit && m_download
        && m_download->head().size() >= kHeadLimit) {
        if (!offerHead()) {
            m_download->cancel();
            return;
        }
    }
    if (!m_hud || expected < 1)
        return;
    const qreal progress = qMin<qreal>(1.0, qreal(received) / qreal(expected));
    // The display moves by whole thousandths: more often would only redraw the same ring.
    if (progress < 1.0 && qFloor(progress * 1000) == qFloor(m_hud->progress() * 1000))
        return;
    m_hud->setProgress(progress);
    if (progress >= 1.0)
        m_hud->setMode(ui::ProgressHud::Mode::Indeterminate);
}

void TKADownloadDialog::showDisplay()
{
    // Removes a display left from before, so the dialog has at most one.
    hideDisplay();
    if (!m_host)
        return;
    m_hud = std::make_shared<ui::ProgressHud>(m_host);
    m_hud->setLabelText(localized("DownloadingPrompt"));
    m_hud->setDimsBackground(true);
    m_hud->setMode(ui::ProgressHud::Mode::Determinate);
    m_host->addSubview(m_hud);
    m_hud->show(true);
}

void TKADownloadDialog::hideDisplay()
{
    if (!m_hud)
        return;
    // Moving it out makes m_hud null at once, so later progress no longer touches a display that
    // is hiding. The handler uses only its argument, so it may run after the dialog is gone.
    std::shared_ptr<ui::ProgressHud> hud = std::move(m_hud);
    hud->setWasHiddenHandler([](ui::ProgressHud &h) { h.removeFromSuperview(); });
    hud->hide(true);
}
