/*
 * Builds a card deck package from notes named by key and has it offered to the user. The
 * constructor takes the keys and options; main() makes a work folder and calls write(), which
 * answers an empty string for success or the reason for a failure. write() fills the folder in a
 * fixed order, database, media map, then the archive of both, and the first failing step ends it.
 * Either outcome reaches the main thread as a posted call.
 */
#include "exchange/AnkiExportOperation.h"

#include "base/Localized.h"
#include "exchange/AnkiCollection.h"
#include "exchange/CardExportWork.h"
#include "exchange/CardNoteHtml.h"
#include "exchange/ExportHandOver.h"
#include "model/CvBookNote.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Mp3Encoder.h"
#include "platform/media/PcmDecoder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

const QString AnkiExportOperation::kSettingKey = QStringLiteral("corvane_exportankisetting");

AnkiExportOperation::AnkiExportOperation(
    const QList<std::shared_ptr<CvBookNote>> &notes, const QString &title)
    : m_noteIds(CardExportWork::noteIds(notes))
    , m_title(title)
{
    const QVariant decoded
        = fnd::ArchiveCodec::decode(fnd::UserDefaults::standardUserDefaults().dataForKey(kSettingKey));
    // Anything but a dictionary, including no stored data, becomes an empty map, so each option
    // below reads as false. For the title that means left aligned, since m_titleAlignLeft is the
    // opposite of "ExportCenter".
    const QVariantMap options = decoded.typeId() == QMetaType::QVariantMap ? decoded.toMap() : QVariantMap();
    m_titleAlignLeft = !options.value(QStringLiteral("ExportCenter")).toBool();
    m_exportVoice = options.value(QStringLiteral("ExportVoice")).toBool();
    m_exportMindMap = options.value(QStringLiteral("ExportMindMap")).toBool();
    m_includeQuestion = options.value(QStringLiteral("IncludeQuestion")).toBool();
    setThreadPriority(QThread::LowestPriority);
}

QString AnkiExportOperation::write(const QString &work)
{
    AnkiCollection::Deck deck;
    deck.title = m_title;
    deck.nowMs = QDateTime::currentMSecsSinceEpoch();
    deck.includeQuestion = m_includeQuestion;
    deck.css = CardExportWork::styleSheet();
    AnkiCollection collection(work, deck);

    QStringList media;
    CardNoteHtml::Options options;
    options.variant = CardNoteHtml::Variant::Anki;
    options.titleAlignLeft = m_titleAlignLeft;
    options.exportVoice = m_exportVoice;
    options.exportMindMap = m_exportMindMap;
    // `media` goes to the builder here and becomes the media map after the loop, so the map must
    // not be written before the last build().
    CardNoteHtml builder(options, work, media);
    builder.setVoiceEncoder([](const QString &source) -> std::optional<QByteArray> {
        // The sound goes to the encoder as it is decoded: a long comment is never held whole.
        media::Mp3Encoder encoder;
        QString why;
        const auto sink = [&encoder](const char *data, qsizetype size) { return encoder.add(data, size); };
        if (!media::PcmDecoder::decodeFile(source, sink, &why)) {
            qWarning("voice comment %s not decoded: %s", qPrintable(source), qPrintable(why));
            return std::nullopt;
        }
        std::optional<QByteArray> mp3 = encoder.finish();
        if (!mp3)
            qWarning("voice comment %s not encoded", qPrintable(source));
        return mp3;
    });
    builder.setRichRender([wait = m_renderWaitMs](const QVariantMap &item, const QSizeF &size, bool) {
        return CardExportWork::renderRich(item, size, wait);
    });
    for (const std::shared_ptr<CvBookNote> &note : CardExportWork::fetchNotes(m_noteIds)) {
        AnkiCollection::Note row;
        row.guid = note->noteid();
        // Tags lose their first character: "#law" becomes "law", and a lone "#" is dropped because
        // it would leave an empty tag.
        for (const QString &tag : note->hashtags())
            if (tag.size() > 1)
                row.tags << tag.mid(1);
        row.fields = builder.build(note);
        // A note without a question is its body alone; its Back and Remarks are left empty, as
        // every note of the model has three fields (importers refuse a note with fewer).
        if (!row.fields.contains(QChar(0x1F)))
            row.fields += QString(2, QChar(0x1F));
        // No return is needed here: a failed row makes finish() answer false, and the text of
        // failure() is then reported.
        if (!collection.addNote(row, QDateTime::currentSecsSinceEpoch()))
            break;
    }
    // The database must be committed and closed before writeArchive() zips the folder it lies in.
    if (!collection.finish())
        return collection.failure();
    if (!AnkiCollection::writeMediaMap(work, media))
        return QStringLiteral("the media map was not written");
    // The archive is placed beside the work folder, not in it, as writeArchive() packs every file
    // of that folder.
    const QString archive = fnd::StandardFolders::temporaryFolder() + QLatin1Char('/')
        + CardExportWork::fileName(m_title, QStringLiteral(".apkg"));
    if (!AnkiCollection::writeArchive(work, archive))
        return QStringLiteral("the archive was not written");
    m_archivePath = archive;
    return {};
}

void AnkiExportOperation::main()
{
    // The posted calls copy this pointer and the other values they need, so they read no member of
    // the operation, which may have ended before they run.
    const void *self = this;
    const QString work = CardExportWork::makeWorkFolder();
    const QString failure = work.isEmpty() ? QStringLiteral("no work folder") : write(work);
    if (!failure.isEmpty()) {
        qWarning("Anki export of %s failed: %s", qPrintable(m_title), qPrintable(failure));
        if (!work.isEmpty())
            QDir(work).removeRecursively();
        fnd::MainThread::async([self] { ExportHandOver::failed(self, localized("CardExportFailed")); });
        return;
    }
    // On success the work folder stays and its path travels with the offer; only the failure
    // branch above removes it.
    const ExportHandOver::Offer offer { m_archivePath, QStringLiteral("apkg"), work, self };
    fnd::MainThread::async([offer] { ExportHandOver::offer(offer); });
}
