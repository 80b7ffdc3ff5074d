/*
 * Brings the sample books and their notebooks into the user's library. The launch check compares
 * the version values held in the user defaults with the built-in ones and runs the install when
 * the sample version differs. The install has a fixed order: book files first, then the removal of
 * older sample notebooks, then the packages, and the new version last. Records are reached through
 * the shared CvModelTool, and a save is asked for once at the end. A file or package that fails is
 * logged and the remaining ones still run.
 */
#include "exchange/SampleNotebookImport.h"

#include "SampleIdentities.h"
#include "base/BookIdentity.h"
#include "exchange/SampleNotebookHost.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QStringList SampleNotebookImport::kEarlierSampleIds
    = { QStringLiteral("b4f1fd54-2204-476b-9b35-167de242abc2"),
          QStringLiteral("3b8b14cc-0d16-459d-a63c-d50a621edf59"),
          QStringLiteral("daa9b14a-7108-4d07-a302-3f4aac3318c8"),
          QStringLiteral("0d200733-2df2-48d2-a1ce-0b09678bc1eb") };
// The order matters: importSampleNotebooks() takes index 1 as the book to replace on every
// install.
const QStringList SampleNotebookImport::kBookFiles = { QStringLiteral("SamplePDF_NoteTakingSkills.pdf"),
    QStringLiteral("SampleEPUB_Instapaper-ReadLater.epub") };
// Parallel to kNotebookTitles: the package at index i gets the title at index i, so both lists
// must keep the same length and order.
const QStringList SampleNotebookImport::kPackageFiles
    = { QStringLiteral("RidovezuzeSample1(2017-01-12-22-15-13).vellorances"),
          QStringLiteral("RidovezuzeSample2(2017-01-12-22-36-45).vellorances") };
const QStringList SampleNotebookImport::kNotebookTitles
    = { QStringLiteral("RidovezuzeSample1"), QStringLiteral("RidovezuzeSample2") };

namespace {

const QString kSampleVersionKey = QStringLiteral("corvane_sampleversion");
const QString kStartVersionKey = QStringLiteral("corvane_startversion");
const QString kUserGuideVersionKey = QStringLiteral("corvane_userguideversion");

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

QString resource(const QString &name)
{
    return QStringLiteral(":/samples/") + name;
}

// Copies a resource to `target`, which it does not replace; the copy is the user's to change.
bool copyResource(const QString &name, const QString &target)
{
    // QFile::copy() fails when the target exists, so callers check for or remove the target first.
    if (!QFile::copy(resource(name), target)) {
        qWarning("Samples: \"%s\" was not copied to \"%s\"", qPrintable(name), qPrintable(target));
        return false;
    }
    // A file copied out of the Qt resources is read-only; without this the user could not change
    // it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

// Removes the notebooks of earlier sample versions; a book whose current notebook goes moves to its
// first remaining notebook.
void removeEarlierSamples(CvModelTool &tool)
{
    const auto context = tool.managedObjectContext();
    for (const QString &id : SampleNotebookImport::kEarlierSampleIds) {
        const std::shared_ptr<CvTopic> topic = tool.getTopicFromEvernoteId(id);
        if (!topic)
            continue;
        // The book and the topic id are read before the deletion, while the record is still there
        // to ask.
        const std::shared_ptr<CvBook> book = tool.getBookFromMd5(topic->localbookmd5());
        const QString topicId = topic->topicid();
        context->deleteObject(topic);
        // Only a book that pointed at the deleted notebook needs a new current one; another choice
        // of the user stays.
        if (!book || book->string(attr::kCurrenttopicid) != topicId)
            continue;
        const auto remaining = tool.getTopicsOfBook(book->md5real());
        for (const std::shared_ptr<CvTopic> &other : remaining) {
            if (other->topicid() == topicId)
                continue; // defensive: a fetch may still answer the record just deleted
            qInfo("curr:%s", qPrintable(book->string(attr::kCurrenttopicid)));
            book->setString(attr::kCurrenttopicid, other->topicid());
            qInfo("curr:%s", qPrintable(other->topicid()));
            break;
        }
    }
}

} // namespace

QStringList SampleNotebookImport::sampleBookIdentities()
{
    QStringList out;
    for (const char *identity : kSampleBookIdentities)
        out << QString::fromLatin1(identity);
    return out;
}

void SampleNotebookImport::checkImportSampleNotebooks(SampleNotebookHost *host)
{
    qInfo("%s", qPrintable(fnd::StandardFolders::documentsFolder()));
    const QString stored = defaults().stringForKey(kSampleVersionKey);
    // A null string, unlike an empty one, means that no version was stored yet. This has to be
    // read before the install below, which stores one.
    if (stored.isNull())
        defaults().setObject(kStartVersion, kStartVersionKey);
    // Any difference installs, not only an older version: a stored "1.7.0" would bring in "1.6.1"
    // as well.
    if (stored != kSampleVersion)
        importSampleNotebooks(host);
    // A value that was never set converts to 0, which is below 2.2, so the guide step runs once;
    // after 2.2 is stored the comparison is false.
    if (defaults().objectForKey(kUserGuideVersionKey).toDouble() < kUserGuideVersion) {
        importQuickGuide();
        defaults().setObject(kUserGuideVersion, kUserGuideVersionKey);
    }
    defaults().synchronize();
}

void SampleNotebookImport::importSampleNotebooks(SampleNotebookHost *host)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Leaves before the version is stored, so the next launch tries again.
    if (!tool || !tool->managedObjectContext())
        return;
    // 1-2. The books: the EPUB always fresh, an existing PDF kept.
    const QDir documents(fnd::StandardFolders::documentsFolder());
    const QString epub = documents.filePath(kBookFiles.at(1));
    if (QFileInfo::exists(epub)) {
        QFile::remove(epub);
        removeIdentitySidecar(epub);
    }
    // The EPUB was removed just above and is therefore copied again, while a PDF that is already
    // there is skipped, with any changes the user made.
    for (const QString &name : kBookFiles)
        if (!QFileInfo::exists(documents.filePath(name)))
            copyResource(name, documents.filePath(name));
    // 3.
    removeEarlierSamples(*tool);
    // 4-5. The packages, each from a fresh copy in the temporary folder.
    const QString temporary = fnd::StandardFolders::temporaryFolder();
    for (int i = 0; i < kPackageFiles.size(); ++i) {
        const QString path = QDir(temporary).filePath(kPackageFiles.at(i));
        // A leftover from an earlier run would make the copy fail, since copyResource() does not
        // replace files.
        QFile::remove(path);
        if (temporary.isEmpty() || !copyResource(kPackageFiles.at(i), path))
            continue;
        const std::shared_ptr<CvTopic> topic = tool->importNotebookFromStorePath(path);
        if (!topic) {
            qWarning("Samples: \"%s\" was not imported", qPrintable(kPackageFiles.at(i)));
            continue;
        }
        // An invalid QVariant clears the attribute instead of storing an empty text.
        topic->setValue(attr::kAuthor, QVariant());
        topic->setValue(attr::kSyncmode, 1);
        topic->setValue(attr::kTitle, kNotebookTitles.at(i));
        const QString bookmd5 = topic->localbookmd5();
        const auto config = tool->getBookConfigFromMd5(bookmd5);
        // Written only when there are tags to clear, so a config without tags is not touched.
        if (config && !config->string(attr::kTaglist).isEmpty())
            config->setValue(attr::kTaglist, QVariant());
        // Sets the current notebook at once if the book already has a record; the pending entry
        // below serves a book whose record is made later.
        if (const auto book = tool->getBookFromMd5(bookmd5))
            book->setString(attr::kCurrenttopicid, topic->topicid());
        if (host)
            host->topicSetPending(bookmd5, topic->topicid());
    }
    // 6.
    defaults().setObject(kSampleVersion, kSampleVersionKey);
    defaults().synchronize();
    EditCommit::save();
}

void SampleNotebookImport::importQuickGuide()
{
    // Nothing to import: see the header.
}
