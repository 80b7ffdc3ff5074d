#include "exchange/BookImport.h"

#include "base/BookIdentity.h"
#include "base/FreeFileName.h"
#include "base/views/CoachingCounters.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/EditCommit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

constexpr int kShortIdentity = 32;
const QString kUncategorized = QStringLiteral("Uncategorized");

// Copies `source` to `target`, which must not exist yet (a file that appeared meanwhile is never
// replaced). A failed copy leaves nothing at `target`.
bool copyNew(const QString &source, const QString &target)
{
    std::error_code error;
    const bool copied
        = std::filesystem::copy_file(std::filesystem::path(QFile::encodeName(source).toStdString()),
            std::filesystem::path(QFile::encodeName(target).toStdString()),
            std::filesystem::copy_options::none, error);
    if (copied)
        return true;
    qWarning("Book import: copying \"%s\" to \"%s\" failed: %s", qPrintable(source), qPrintable(target),
        error.message().c_str());
    // A copy that failed half way leaves a partial file; one that found the target taken leaves
    // someone else's file, which stays.
    if (error != std::errc::file_exists)
        QFile::remove(target);
    return false;
}

// Whether `path` lies directly in `folder` (both resolved: links and "..").
bool liesDirectlyIn(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(path);
    return !canonicalFolder.isEmpty() && file.isFile()
        && QFileInfo(file.absolutePath()).canonicalFilePath() == canonicalFolder && !file.isSymLink();
}

bool isSample(const CvBook &book, const QStringList &samples)
{
    for (const QString &sample : samples)
        if (isEqualToMd5(book.md5(), sample) || isEqualToMd5(book.md5real(), sample))
            return true;
    return false;
}

} // namespace

QString BookImport::importBook(const QString &sourcePath, const QString &topicId, const Options &options)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<store::Context> context = tool ? tool->managedObjectContext() : nullptr;
    if (!context)
        return {};
    // 1. The identity of the source where it lies; an unreadable source has none and goes no further.
    const QString identity = BookFileMD5(sourcePath);
    if (identity.isNull()) {
        qWarning("Book import: \"%s\" cannot be read", qPrintable(sourcePath));
        return {};
    }
    std::shared_ptr<CvBook> book = tool->getBookFromMd5(identity);
    QString copied; // the file this call made, removed again when the record is not stored
    if (!book) {
        // 3-5. The copy under a free name, or the source itself when it already lies in the folder.
        const QString folder = fnd::StandardFolders::documentsFolder();
        QString target;
        if (liesDirectlyIn(sourcePath, folder)) {
            target = QDir(folder).filePath(QFileInfo(sourcePath).fileName());
        } else {
            target = freeFilePath(folder, QFileInfo(sourcePath).fileName());
            if (target.isNull() || !copyNew(sourcePath, target))
                return {};
            copied = target;
        }
        removeIdentitySidecar(target);
        // 6.
        book = store::recordCast<CvBook>(context->insertNewObject(entity::kBook));
        if (!book) {
            if (!copied.isNull())
                QFile::remove(copied);
            return {};
        }
        book->setString(attr::kAuthor, QStringLiteral(""));
        book->setMd5(identity.left(kShortIdentity));
        if (identity.size() > kShortIdentity)
            book->setMd5long(identity);
        book->setFile(QFileInfo(target).fileName());
        book->setString(attr::kPath, QStringLiteral(""));
        book->setValue(attr::kLastvisit, fnd::Clock::now());
        // 7.
        const auto config = tool->getConfigOfBook(book);
        book->setBookurl(target);
        const QString tag = options.currentTag.compare(kUncategorized, Qt::CaseInsensitive) == 0
            ? QString()
            : options.currentTag;
        if (config && config->isNil(attr::kTaglist) && !tag.isEmpty())
            config->setString(attr::kTaglist, tag);
        // 8.
        if (!isSample(*book, options.sampleIdentities))
            CoachingCounters::raise(CoachingTask::AddFile);
        // 9.
        if (const auto setting = tool->getSetting())
            setting->forgetDeletedBook(book->md5real());
    }
    // 10-11. The caller's notebook when it exists, else the book's own.
    if (!topicId.isEmpty())
        book->setString(attr::kCurrenttopicid, topicId);
    const QString current = book->string(attr::kCurrenttopicid);
    if (current.isEmpty() || !tool->getTopicFromId(current))
        book->setString(attr::kCurrenttopicid, tool->getMyTopicOfBook(book));
    const QString md5real = book->md5real();
    // 12. One save; the caller tells the user of a failure.
    const CommitResult result = EditCommit::save(EditCommit::Notice::ByCaller);
    if (result.state() == CommitResult::State::RolledBack || result.state() == CommitResult::State::NoStore) {
        if (!copied.isNull())
            QFile::remove(copied);
        return {};
    }
    return md5real;
}
