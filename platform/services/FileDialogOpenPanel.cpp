#include "platform/services/FileDialogOpenPanel.h"

#include <QApplication>
#include <QFileDialog>

namespace services {

void FileDialogOpenPanel::open(const Request &request, Completion done)
{
    auto *dialog = new QFileDialog(
        QApplication::activeWindow(), QString(), request.folder, nameFilter(request.fileTypes));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        const QString path = result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString();
        // The answer may come from inside the dialog's own key handling (Return in its file-name
        // completer, which still touches its popup afterwards): the dialog goes, and the caller's
        // work runs, on a later turn of the main loop, never under that handler.
        dialog->deleteLater();
        QMetaObject::invokeMethod(
            qApp,
            [done, path] {
                if (done)
                    done(path);
            },
            Qt::QueuedConnection);
    });
    dialog->open();
}

} // namespace services
