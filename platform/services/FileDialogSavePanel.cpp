/*
 * Asks for a save path in a window-modal dialog and returns at once; the completion gets the
 * chosen path, or an empty string on cancel. The dialog deletes itself when it closes.
 */
#include "platform/services/FileDialogSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace services {

void FileDialogSavePanel::show(const Request &request, Completion done)
{
    // File name "report" with type "pdf" proposes "report.pdf" and filters on "*.pdf"; without a
    // type, neither suffix nor filter is set.
    const QString suffix = request.fileType.isEmpty() ? QString() : QLatin1Char('.') + request.fileType;
    auto *dialog = new QFileDialog(QApplication::activeWindow(), QString(),
        QDir(request.folder).filePath(request.fileName + suffix),
        request.fileType.isEmpty() ? QString() : QStringLiteral("*%1").arg(suffix));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(request.fileType);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (done)
            done(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
    dialog->open();
}

} // namespace services
