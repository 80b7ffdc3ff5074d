/*
 * Opens a package file as a store with its own context, and holds both until close or discard.
 * open checks the path and the file before it creates the coordinator, then builds the context on
 * top; teardown runs in the opposite order. The static helpers keep no state of their own: what
 * has already been copied lives in sets the caller passes from call to call.
 */
#include "model/NotebookPackage.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/ManagedObjectCloner.h"
#include "model/TransferLookups.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace {

NotebookPackage::OpenObserver &openObserver()
{
    static NotebookPackage::OpenObserver observer;
    return observer;
}

} // namespace

void NotebookPackage::setOpenObserverForTesting(OpenObserver observer)
{
    openObserver() = std::move(observer);
}

std::unique_ptr<NotebookPackage> NotebookPackage::open(
    const QString &path, Mode mode, std::shared_ptr<const store::StoreModel> model)
{
    if (path.isEmpty() || !model)
        return nullptr;
    // m_created must be settled before the coordinator opens the path: opening for writing creates
    // the file, after which exists() would be true for a new file too.
    std::unique_ptr<NotebookPackage> package(new NotebookPackage);
    package->m_path = path;
    package->m_created = !QFileInfo::exists(path);
    store::StoreOptions options;
    options.journalMode = store::StoreOptions::JournalMode::Delete;
    options.createIfMissing = mode == Mode::Write;
    // A file read here comes from outside: one cut short would import zeros as values.
    options.requireWholeFile = mode == Mode::Read;
    // QFileInfo reports size 0 for a missing file as well, so both cases end here.
    if (mode == Mode::Read && QFileInfo(path).size() == 0) {
        qWarning("package %s is empty", qPrintable(path));
        return nullptr;
    }
    store::StoreError error;
    package->m_coordinator = store::StoreCoordinator::open(std::move(model), path, options, &error);
    if (!package->m_coordinator) {
        qWarning("package %s cannot be opened: %s", qPrintable(path), qPrintable(error.message));
        return nullptr;
    }
    if (openObserver())
        openObserver()(*package->m_coordinator);
    package->m_context
        = std::make_shared<store::Context>(package->m_coordinator, store::Context::MergePolicy::InMemoryWins);
    return package;
}

// Members are destroyed in reverse order of declaration, so the context goes before the
// coordinator here too, as in close.
NotebookPackage::~NotebookPackage() = default;

void NotebookPackage::close()
{
    // Drops only this object's references: a caller still holding a copy of context() keeps the
    // context alive, so copies must be released first.
    m_context.reset();
    m_coordinator.reset();
}

void NotebookPackage::discard()
{
    close();
    // A file that existed before open stays in place, whatever was written to it.
    if (m_created) {
        QFile::remove(m_path);
        QFile::remove(m_path + QStringLiteral("-journal"));
    }
}

QList<store::RecordPtr> NotebookPackage::copyNoteMedia(const CvBookNote &note, store::Context &from,
    store::Context &to, QSet<QString> &copied, qint64 *bytes, bool verify)
{
    QList<store::RecordPtr> made;
    for (const QString &name : TransferLookups::mediaNamesOfNote(note)) {
        if (copied.contains(name))
            continue;
        const auto media = TransferLookups::first(from, entity::kMedia, attr::kMd5, name);
        // A name not found is not entered in `copied`, so it is looked up again for the next note
        // that shows it.
        if (!media)
            continue;
        const QByteArray data = media->value(attr::kData).toByteArray();
        const QString key = verify ? TransferLookups::verifiedMediaKey(name, data) : name;
        if (key.isNull()) {
            qWarning("media %s passed over: its bytes do not match its key", qPrintable(name));
            continue;
        }
        copied.insert(name);
        made.append(ManagedObjectCloner::clone(media, to));
        // The check may answer with another key than the note's name; the copy is then stored
        // under that key, while `copied` still holds the name.
        if (key != name)
            made.last()->setValue(attr::kMd5, key);
        // Added to, not reset, so one counter can run across many notes; a null pointer skips the
        // count.
        if (bytes)
            *bytes += data.size();
    }
    return made;
}

void NotebookPackage::copyBookRecord(
    const store::RecordPtr &record, store::Context &to, QSet<QString> &bookMap)
{
    if (!record)
        return;
    // bookMap is filled here but not consulted: a caller that wants a single copy has to look the
    // record up first. Both keys are entered so that either one finds it.
    ManagedObjectCloner::clone(record, to);
    for (const SchemaName key : { attr::kMd5, attr::kMd5long }) {
        const QString value = record->value(key).toString();
        if (!value.isEmpty())
            bookMap.insert(value);
    }
}

QString NotebookPackage::md5real(const store::RecordPtr &record)
{
    if (!record)
        return {};
    const QString longForm = record->value(attr::kMd5long).toString();
    return longForm.isEmpty() ? record->value(attr::kMd5).toString() : longForm;
}

void NotebookPackage::turnEventLoop()
{
    // Handlers run inside this call, so callers must expect state reachable from the event loop to
    // have changed when it returns. Without an application object nothing happens.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
