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
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (done)
            done(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
    dialog->open();
}

} // namespace services
