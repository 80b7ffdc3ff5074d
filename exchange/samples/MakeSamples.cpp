// Makes the sample books and notebooks into the folder named on the command line, with the header
// of their identities. A build step: it fails (exit 1) rather than leave a sample out.
#include "base/BookIdentity.h"
#include "exchange/samples/SampleBooks.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/store/Context.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString kPdf = QStringLiteral("SamplePDF_NoteTakingSkills.pdf");
const QString kEpub = QStringLiteral("SampleEPUB_Instapaper-ReadLater.epub");
const QString kPackage1 = QStringLiteral("RidovezuzeSample1(2017-01-12-22-15-13).vellorances");
const QString kPackage2 = QStringLiteral("RidovezuzeSample2(2017-01-12-22-36-45).vellorances");

// Returns false in every case, so a caller can report and leave in one step: `return fail(...)`,
// or `condition || fail(...)`, where the message is printed just when the condition is false.
bool fail(const char *what)
{
    std::fprintf(stderr, "vl_make_samples: %s\n", what);
    return false;
}

// One notebook on `bookmd5` whose notes are the chapters' titles and first lines, a note a page.
bool writeNotebook(const QString &topicId, const QString &title, const QString &bookmd5,
    const QList<samples::Chapter> &chapters, const QString &packagePath)
{
    // make() installs its temporary store with setCurrent() before it calls this function, so the
    // notebook goes into that store.
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool->managedObjectContext();
    // A fixed UTC time instead of the clock keeps the dates in the notebook the same from one
    // build to the next.
    const QDateTime when(QDate(2017, 1, 12), QTime(22, 15), Qt::UTC);
    auto topic = context->insertNewObject(entity::kTopic);
    topic->setValue(attr::kTopicid, topicId);
    topic->setValue(attr::kTitle, title);
    topic->setValue(attr::kLocalbookmd5, bookmd5);
    topic->setValue(attr::kDate, when);
    topic->setValue(attr::kLastvisit, when);
    QStringList roots;
    for (int i = 0; i < chapters.size(); ++i) {
        // Both notebooks go into the same store, so the note ids must differ between them. The
        // first eight characters of the topic id see to that: the first notebook gets
        // "6B1D0F52-1", "6B1D0F52-2" and so on, the second "0C9E8A77-1". A new notebook needs a
        // topic id with a different start.
        const QString noteId = QStringLiteral("%1-%2").arg(topicId.left(8)).arg(i + 1);
        auto note = context->insertNewObject(entity::kBookNote);
        note->setValue(attr::kNoteid, noteId);
        note->setValue(attr::kTopicid, topicId);
        note->setValue(attr::kBookmd5, bookmd5);
        note->setValue(attr::kNotetitle, chapters.at(i).title);
        // value(0) gives an empty string for a chapter without paragraphs, where at(0) would be
        // out of range.
        note->setValue(attr::kHighlightText, chapters.at(i).paragraphs.value(0));
        // Pages count from 1 and match writePdf(), which puts chapter i on page i + 1; the z-index
        // below counts from 0.
        note->setValue(attr::kStartpage, i + 1);
        note->setValue(attr::kEndpage, i + 1);
        note->setValue(attr::kZindex, i);
        // The notes lie a minute apart, so their dates follow chapter order: 22:15, 22:16, 22:17.
        note->setValue(attr::kNoteDate, when.addSecs(60 * i));
        note->setValue(attr::kHighlightDate, when.addSecs(60 * i));
        roots << noteId;
    }
    // The topic lists its notes in chapter order, joined by "|", such as
    // "6B1D0F52-1|6B1D0F52-2|6B1D0F52-3".
    topic->setValue(attr::kMindlinks, roots.join(QLatin1Char('|')));
    if (!tool->savedb())
        return fail("the sample store could not be saved");
    // Clears the package of an earlier run. The result is ignored because on a first run there is
    // no file to remove.
    QFile::remove(packagePath);
    return tool->exportNotebook(topicId, packagePath, true) || fail("a sample package could not be written");
}

QByteArray identitiesHeader(const QStringList &identities)
{
    QByteArray out = "#pragma once\n// Made at build time by vl_make_samples: the identities of the sample "
                     "books we ship.\n"
                     "inline constexpr const char *kSampleBookIdentities[] = {\n";
    for (const QString &identity : identities)
        out += "    \"" + identity.toLatin1() + "\",\n";
    return out + "};\n";
}

bool make(const QString &out)
{
    if (!QDir().mkpath(out))
        return fail("the output folder cannot be made");
    const QString pdf = out + QLatin1Char('/') + kPdf;
    const QString epub = out + QLatin1Char('/') + kEpub;
    if (!samples::writePdf(pdf, QStringLiteral("Note-Taking Skills"), samples::noteTakingChapters()))
        return fail("the sample PDF could not be written");
    if (!samples::writeEpub(epub, QStringLiteral("Read It Later"), QStringLiteral("Vellorance"),
            samples::readLaterChapters()))
        return fail("the sample EPUB could not be written");
    // The identities are taken from the finished files, so both books must be written before this
    // point. The notebooks and the header below use these same two values.
    const QString pdfId = BookFileMD5(pdf), epubId = BookFileMD5(epub);
    if (pdfId.isNull() || epubId.isNull())
        return fail("a sample book has no identity");

    // Declared before the store, so it is destroyed after it: the folder is deleted once the store
    // object is gone.
    QTemporaryDir data;
    if (!data.isValid())
        return fail("no temporary folder for the sample store");
    AppStoreServices store(data.path() + QStringLiteral("/Tessaly.VelloranceMac"));
    AppStoreServices::setCurrent(&store);
    // The && stops at the first failure, so the second notebook is not attempted when the first
    // one failed.
    const bool written = writeNotebook(QStringLiteral("6B1D0F52-5A3E-4C7A-9E0B-5A4D2C1E0F01"),
                             QStringLiteral("RidovezuzeSample1"), pdfId, samples::noteTakingChapters(),
                             out + QLatin1Char('/') + kPackage1)
        && writeNotebook(QStringLiteral("0C9E8A77-3B2F-4E1D-8C6A-7F5E4D3C2B02"),
            QStringLiteral("RidovezuzeSample2"), epubId, samples::readLaterChapters(),
            out + QLatin1Char('/') + kPackage2);
    // Runs after success and failure alike: `store` is a local object, and the current pointer
    // must not outlive it.
    AppStoreServices::setCurrent(nullptr);
    if (!written)
        return false;

    // Written last, so a run that failed earlier does not touch the header.
    QFile header(out + QStringLiteral("/SampleIdentities.h"));
    const QByteArray text = identitiesHeader({ pdfId, epubId });
    return (header.open(QIODevice::WriteOnly | QIODevice::Truncate) && header.write(text) == text.size())
        || fail("the identities header could not be written");
}

} // namespace

// Exit codes: 0 when everything was made, 1 when a step failed, 2 when the command line does not
// hold exactly one folder.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vl_make_samples FOLDER\n");
        return 2;
    }
    return make(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
