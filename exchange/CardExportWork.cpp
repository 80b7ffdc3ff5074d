/*
 * Helper steps for a card export that runs off the main thread. Notes cross threads as keys:
 * noteIds() takes the keys from the records, and fetchNotes() loads the records anew through the
 * store context of the calling thread.
 */
#include "exchange/CardExportWork.h"

#include "base/SafeFileName.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "notes/comments/HtmlRenderOperation.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/Uuid.h"
#include "platform/store/Context.h"

#include <QDir>
#include <QFile>

namespace CardExportWork {

QStringList noteIds(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    QStringList ids;
    for (const std::shared_ptr<CvBookNote> &note : notes)
        if (note)
            ids << note->noteid();
    return ids;
}

QString makeWorkFolder()
{
    const QString temporary = fnd::StandardFolders::temporaryFolder();
    if (temporary.isEmpty())
        return {};
    const QString work = temporary + QLatin1Char('/') + fnd::Uuid::createString();
    return QDir().mkpath(work) ? work : QString();
}

QString styleSheet()
{
    QFile sheet(QStringLiteral(":/export/cards/anki.css"));
    // If the resource cannot be opened, the sheet still holds the colour rules.
    const QString own = sheet.open(QIODevice::ReadOnly) ? QString::fromUtf8(sheet.readAll()) : QString();
    return own + CvBookNote::cssStylePrint1();
}

QList<std::shared_ptr<CvBookNote>> fetchNotes(const QStringList &noteIds)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The reset must come before the first lookup; otherwise a record loaded earlier could come
    // back with its old values.
    if (const std::shared_ptr<store::Context> context = tool->managedObjectContext())
        context->reset();
    QList<std::shared_ptr<CvBookNote>> notes;
    // A key without a note is skipped, so the result can be shorter than `noteIds`.
    for (const QString &id : noteIds)
        if (std::shared_ptr<CvBookNote> note = tool->getNoteFromId(id))
            notes << note;
    return notes;
}

QString fileName(const QString &title, const QString &extension)
{
    // Folder separators in a title (a search text) are kept as part of the name, not as folders.
    QString flat = title;
    flat.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString one = SafeFileName::component(flat, QStringLiteral("Vellorance"));
    // The fitting is told the extension's length in UTF-8 bytes, 5 for ".apkg", because the
    // extension is added only afterwards. A title "a/b" has become "a_b" by then.
    return SafeFileName::fittedExportName(one, int(extension.toUtf8().size())) + extension;
}

QImage renderRich(const QVariantMap &item, const QSizeF &size, int waitMs)
{
    HtmlRenderOperation render(item, size, {});
    render.setBlackText(true);
    render.setRenderWaitMs(waitMs);
    return render.picture();
}

} // namespace CardExportWork
