#pragma once
// One open notebook package or backup file: a single-file store of the main model (journal mode DELETE)
// with a context private to the call that opened it, plus the steps the exports and the import
// share (media of a note, book records, removing a file that must not survive a failure).
//
// Opening for reading never creates a file and refuses anything that is not an intact store of
// this model (not SQLite, empty, truncated, another schema); opening for writing creates the file.
//
// Thread contract: the thread that opened it.
#include "platform/store/Context.h"
#include "platform/store/StoreCoordinator.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class CvBookNote;

class NotebookPackage
{
public:
    enum class Mode { Read, Write };
    // Null when the file cannot be opened or created as a store of the model.
    static std::unique_ptr<NotebookPackage> open(
        const QString &path, Mode mode, std::shared_ptr<const store::StoreModel> model);
    ~NotebookPackage();

    const std::shared_ptr<store::Context> &context() const { return m_context; }
    // True when this call made the file (a failed export removes only such a file).
    bool createdFile() const { return m_created; }
    // Closes the store and, when the file was made by this call, removes it and its journal.
    void discard();
    // Closes the store (the file is complete once this returns).
    void close();

    // Copies the media the note shows from `from` into `to`, each name once per `copied` set.
    // Bytes copied go to *bytes. Media whose bytes do not match their key are passed over when
    // `verify`. Answers the copies made.
    static QList<store::RecordPtr> copyNoteMedia(const CvBookNote &note, store::Context &from,
        store::Context &to, QSet<QString> &copied, qint64 *bytes, bool verify);
    // Copies a book or settings record once: entered under its md5 and, when set, its md5long.
    static void copyBookRecord(const store::RecordPtr &record, store::Context &to, QSet<QString> &bookMap);
    // The identity a settings record is looked up by: md5long when set, else md5.
    static QString md5real(const store::RecordPtr &record);
    // Lets the thread's event loop handle pending events once, without waiting.
    static void turnEventLoop();

    // Tests: called with every store opened here, before anything is written to it (fault
    // injection into package and backup files). Empty removes it.
    using OpenObserver = std::function<void(store::StoreCoordinator &)>;
    static void setOpenObserverForTesting(OpenObserver observer);

    static constexpr qint64 kMediaBatchBytes = 20971520; // 20 MiB between package saves

private:
    NotebookPackage() = default;
    QString m_path;
    bool m_created = false;
    std::shared_ptr<store::StoreCoordinator> m_coordinator;
    std::shared_ptr<store::Context> m_context;
};
