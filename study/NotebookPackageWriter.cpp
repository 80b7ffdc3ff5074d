/*
 * Exports a notebook's store into the temporary folder and, when books are wanted, bundles it with
 * copies of their files. Without books the store file is itself the product; with books a folder
 * of its own is filled first and then zipped beside it. After a success nothing is cleaned up
 * until the caller hands the Result to discard, so that Result has to be kept as long as the file
 * is in use.
 */
#include "study/NotebookPackageWriter.h"

#include "base/SafeFileName.h"
#include "base/ZipWriter.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr const char *kJournalSuffix = "-journal";

void removeFolder(const QString &folder)
{
    // An empty path makes QDir stand for the current directory, which would then be deleted.
    // Results without books carry an empty folder, so discard relies on this test.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

} // namespace

QString NotebookPackageWriter::fittedExportName(const QString &exportName)
{
    // The store's journal, "<name>.vellorances-journal", lives beside it while it is written.
    const int extensionBytes = 1
        + int(qMax(kStoreExtension.toUtf8().size(), kPackageExtension.toUtf8().size()))
        + int(qstrlen(kJournalSuffix));
    return SafeFileName::fittedExportName(exportName, extensionBytes);
}

NotebookPackageWriter::Result NotebookPackageWriter::write(const QString &topicid, bool withBooks)
{
    Result result;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(topicid);
    if (!topic)
        return result;
    const QString temporary = fnd::StandardFolders::temporaryFolder();
    if (temporary.isEmpty())
        return result;
    const QString name = fittedExportName(topic->topicExportName());
    const QString storeName = name + QLatin1Char('.') + kStoreExtension;

    if (!withBooks) {
        const QString storePath = temporary + QLatin1Char('/') + storeName;
        QFile::remove(storePath);
        if (!tool->exportNotebook(topicid, storePath, false)) {
            QFile::remove(storePath);
            return result;
        }
        result.path = storePath;
        return result;
    }

    // mkdir also fails on a folder that already exists, so the cleanup below only ever removes a
    // folder made by this call.
    const QString folder = temporary + QLatin1Char('/') + fnd::Uuid::createString();
    if (!QDir().mkdir(folder))
        return result;
    const auto fail = [&] {
        removeFolder(folder);
        result.path.clear();
        return result;
    };
    if (!tool->exportNotebook(topicid, folder + QLatin1Char('/') + storeName, false))
        return fail();

    // The order matters: the main book comes last, so an extra book of the same file name wins
    // over it.
    QStringList books = topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    books << topic->localbookmd5();
    QStringList entries { storeName };
    for (const QString &bookmd5 : books) {
        const std::shared_ptr<CvBook> book = tool->getBookFromMd5(bookmd5);
        if (!book) {
            result.leftOut << bookmd5;
            continue;
        }
        const QString file = book->file();
        if (!ZipWriter::isPlainEntryName(file)) {
            result.leftOut << file;
            continue;
        }
        const QString target = folder + QLatin1Char('/') + file;
        // exists follows links and answers false for a dangling one, hence the second test. The
        // store already lies in the folder, so a book bearing its name cannot replace it either.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue; // the first book of a name is the one in the package
        // Unlike an unknown book, a known one that cannot be copied gives up the whole package;
        // what the copy may have left is removed first.
        if (!QFile::copy(book->bookurl(), target)) {
            QFile::remove(target);
            return fail();
        }
        entries << file;
    }

    const QString packagePath = temporary + QLatin1Char('/') + name + QLatin1Char('.') + kPackageExtension;
    ZipWriter zip(packagePath);
    for (const QString &entry : entries)
        zip.addFile(entry, folder + QLatin1Char('/') + entry);
    // The outcome of the single addFile calls is not looked at; finish alone decides whether the
    // package counts as written.
    if (!zip.finish())
        return fail();
    result.folder = folder;
    result.path = packagePath;
    return result;
}

void NotebookPackageWriter::discard(const Result &result)
{
    if (!result.path.isEmpty())
        QFile::remove(result.path);
    removeFolder(result.folder);
}
