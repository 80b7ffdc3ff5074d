/*
 * Builds one rich-text file per note in a temporary work folder and passes the finished folder to
 * the save dialog. The queue thread fetches the notes again by id, and each goes from card HTML
 * through a text document to RTF, with its pictures collected on the way. Both ways out of main()
 * end in a block posted to the main thread, because ending the wait display, alerting and saving
 * happen there. The work folder must outlive main(), since the save step copies from it and then
 * removes it.
 */
#include "exchange/DevonExportOperation.h"

#include "base/Localized.h"
#include "base/SafeFileName.h"
#include "exchange/CardExportWork.h"
#include "exchange/CardNoteHtml.h"
#include "exchange/ExportFiles.h"
#include "exchange/ExportHandOver.h"
#include "model/CvBookNote.h"
#include "platform/foundation/MainThread.h"
#include "platform/rtf/FolderTextDocument.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/services/FileTags.h"

#include <QDir>
#include <QFile>
#include <QTextImageFormat>

namespace {

constexpr int kMaxTextChars = 256;

const QString kXhtmlHead
    = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                     "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style type=\"text/css\">");

} // namespace

DevonExportOperation::DevonExportOperation(
    const QList<std::shared_ptr<CvBookNote>> &notes, const QString &title)
    : m_noteIds(CardExportWork::noteIds(notes))
    , m_title(title)
{
    setThreadPriority(QThread::LowestPriority);
}

// Page 12, title "Chapter 1" and an id starting "1A2B3C4D" give "P0012_Chapter 1_1A2B3C4D.rtf".
// Zero padding to four digits makes names sort by page; a note without a valid page gets "P0000_".
// With no usable text the name is just prefix, id and extension.
QString DevonExportOperation::fileName(const CvBookNote &note, bool package)
{
    QString text = note.notetitle();
    if (text.isEmpty()) {
        const QVariant question = note.autoQuestionPart(true);
        // A question part that is not a string is no use as a name, so the text then stays empty.
        if (question.typeId() == QMetaType::QString)
            text = question.toString();
    }
    static const QString removed = QStringLiteral("/\\?%*|\"<>");
    QString kept;
    for (const QChar c : text)
        if (!removed.contains(c) && c.unicode() >= 0x20)
            kept += c;
    // This first cut counts UTF-16 units; the byte limit is applied below, because one unit can
    // take up to three bytes in UTF-8.
    kept = kept.left(kMaxTextChars);
    const int page = note.startpage().isValid() ? note.startpage().toInt() : 0;
    const QString prefix = QStringLiteral("P%1_").arg(page, 4, 10, QLatin1Char('0'));
    const QString id = note.noteid().left(8);
    const QString extension = package ? QStringLiteral(".rtfd") : QStringLiteral(".rtf");
    if (kept.isEmpty())
        return prefix + id + extension;
    // The whole name within a file system's 255 bytes, the text cut between whole characters.
    const int room
        = SafeFileName::kMaxFileNameBytes - int((prefix + QLatin1Char('_') + id + extension).toUtf8().size());
    // For "P0012_", an eight-character ASCII id and ".rtfd", the fixed parts take 6 + 1 + 8 + 5 =
    // 20 bytes, leaving 235 of 255 for the text. Only the text is cut, so page, id and extension
    // survive.
    return prefix + SafeFileName::cutToUtf8Bytes(kept, room) + QLatin1Char('_') + id + extension;
}

bool DevonExportOperation::writeNote(const std::shared_ptr<CvBookNote> &note, const QString &work,
    const QString &folder, const QString &styleSheet)
{
    QStringList media;
    CardNoteHtml::Options options;
    options.variant = CardNoteHtml::Variant::Devon;
    options.titleAlignLeft = true;
    CardNoteHtml builder(options, work, media);
    builder.setRichRender([wait = m_renderWaitMs](const QVariantMap &item, const QSizeF &size, bool) {
        return CardExportWork::renderRich(item, size, wait);
    });
    const QString html = builder.build(note);

    rtf::FolderTextDocument document(work);
    document.setHtml(kXhtmlHead + styleSheet + QStringLiteral("</style></head><body>") + html);
    document.makePlain();

    // Known only after the build, which fills the media list; it decides both the extension and
    // the layout on disk.
    const bool package = !media.isEmpty();
    const QString path = folder + QLatin1Char('/') + fileName(*note, package);
    bool written = false;
    if (package) {
        QStringList pictures;
        // The writer calls back for each picture, and the names accepted here are the ones copied
        // afterwards. An empty answer leaves the picture out. The plain-name test comes before the
        // name is joined to the work folder, so a name with a path is never looked up.
        const QByteArray rtf = rtf::RtfWriter::write(document, [&](const QTextImageFormat &picture) {
            const QString name = picture.name();
            if (!rtf::FolderTextDocument::isPlainName(name) || !QFile::exists(work + QLatin1Char('/') + name))
                return QByteArray();
            pictures << name;
            const QImage image(work + QLatin1Char('/') + name);
            QSizeF size(picture.width(), picture.height());
            // Without an explicit width and height, the picture's own pixel size is used.
            if (size.width() <= 0 || size.height() <= 0)
                size = image.size();
            return rtf::RtfWriter::nextGraphic(name, size);
        });
        written
            = ExportFiles::makeFolders(path) && ExportFiles::write(path + QStringLiteral("/TXT.rtf"), rtf);
        for (const QString &name : pictures) {
            const QString target = path + QLatin1Char('/') + name;
            // A picture used twice is listed twice, and QFile::copy refuses an existing target, so
            // the second copy is skipped rather than counted as a failure. After one failed copy
            // the rest are not tried.
            if (written && !QFile::exists(target))
                written = QFile::copy(work + QLatin1Char('/') + name, target);
        }
    } else {
        written = ExportFiles::write(path, rtf::RtfWriter::write(document));
    }
    if (!written) {
        qWarning("DEVONthink export: %s not written", qPrintable(path));
        return false;
    }
    QStringList tags;
    for (const QString &tag : note->hashtags())
        if (tag.size() > 1)
            tags << tag.mid(1);
    if (!tags.isEmpty() && !services::FileTags::setTags(path, tags))
        qWarning("DEVONthink export: tags of %s not set", qPrintable(path));
    return true;
}

void DevonExportOperation::main()
{
    const void *self = this;
    const QString work = CardExportWork::makeWorkFolder();
    const QString folder = work + QStringLiteral("/rtfd");
    // The emptiness test must come first: with no work folder, the path would be "/rtfd" at the
    // file system's root.
    if (work.isEmpty() || !ExportFiles::makeFolders(folder)) {
        qWarning("DEVONthink export of %s failed: no work folder", qPrintable(m_title));
        if (!work.isEmpty())
            QDir(work).removeRecursively();
        fnd::MainThread::async([self] { ExportHandOver::failed(self, localized("CardExportFailed")); });
        return;
    }
    const QString styleSheet = CardExportWork::styleSheet();
    for (const std::shared_ptr<CvBookNote> &note : CardExportWork::fetchNotes(m_noteIds))
        writeNote(note, work, folder, styleSheet);
    ExportHandOver::Offer offer { folder, QString(), work, self };
    offer.fileName = CardExportWork::fileName(m_title, QString());
    // The offer is captured by value because main() may have returned before the block runs.
    fnd::MainThread::async([offer] { ExportHandOver::offer(offer); });
}
