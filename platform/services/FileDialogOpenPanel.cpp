#include "platform/services/FileDialogOpenPanel.h"

#include <QApplication>
#include <QFileDialog>

namespace services {

namespace {

// Shows the dialog for `request` choosing files in `mode`; `answer` gets the chosen files (empty
// when cancelled) on a later turn of the main loop.
void showDialog(const OpenPanel::Request &request, QFileDialog::FileMode mode,
    std::function<void(const QStringList &)> answer)
{
    auto *dialog = new QFileDialog(
        QApplication::activeWindow(), QString(), request.folder, OpenPanel::nameFilter(request.fileTypes));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    QObject::connect(
        dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
            const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
            // The answer may come from inside the dialog's own key handling (Return in its file-name
            // completer, which still touches its popup afterwards): the dialog goes, and the caller's
            // work runs, on a later turn of the main loop, never under that handler.
            dialog->deleteLater();
            QMetaObject::invokeMethod(
                qApp,
                [answer, chosen] {
                    if (answer)
                        answer(chosen);
                },
                Qt::QueuedConnection);
        });
    dialog->open();
}

} // namespace

void FileDialogOpenPanel::open(const Request &request, Completion done)
{
    showDialog(request, QFileDialog::ExistingFile, [done = std::move(done)](const QStringList &chosen) {
        if (done)
            done(chosen.isEmpty() ? QString() : chosen.first());
    });
}

void FileDialogOpenPanel::openFiles(const Request &request, FilesCompletion done)
{
    showDialog(request, QFileDialog::ExistingFiles, std::move(done));
}

void FileDialogOpenPanel::chooseFolder(const Request &request, Completion done)
{
    showDialog(request, QFileDialog::Directory, [done = std::move(done)](const QStringList &chosen) {
        if (done)
            done(chosen.isEmpty() ? QString() : chosen.first());
    });
}

} // namespace services
