/*
 * Gives tests two complete sync clients in one process. Each SyncSide owns a store, defaults, a
 * synced folder object and pass state, and the TwoStores fixture points both sides at one shared
 * directory. The current store is global, so the helpers that touch the store call use() first,
 * and a test may switch sides from one call to the next. A typical test changes notes on one side,
 * runs pass() there, calls settle() so that the files count as finished, and then runs pass() on
 * the other side and compares texts or the status file.
 */
#pragma once
// Two computers for the synced-folder passes: two stores (each its own data folder, user
// defaults and pass state) over one synced folder, or over two folders that a LaggingFolderCopier
// keeps in step. The passes run on the test's thread with the side's store made current; the
// clock is manual, an hour ahead of the files' real times.
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "support/TestHome.h"
#include "sync/dropbox/LibraryPass.h"
#include "sync/dropbox/NotebookPass.h"
#include "sync/dropbox/PassState.h"
#include "sync/dropbox/SyncFiles.h"
#include "sync/dropbox/SyncedFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vltest {

inline const QString kBook = QStringLiteral("0123456789abcdef0123456789abcdef");

struct SyncSide
{
    // The home directory belongs to this side alone, while linked may be the same path for both.
    // The second side then calls makeFolder on a folder that already exists.
    explicit SyncSide(const QString &name, const QString &linked)
    {
        const QString home = QString::fromStdString(makeTempDir(name.toStdString()));
        services = std::make_unique<AppStoreServices>(home + "/data");
        services->setErrorPresenter([](const AppStoreServices::PresentedError &) { return false; });
        defaults = std::make_unique<fnd::UserDefaults>(home + "/defaults.plist");
        folder = std::make_unique<dropbox::SyncedFolder>(linked);
        folder->makeFolder(folder->rootPath());
        state.author = name;
        // Only counts the request; the test decides when a pass runs. The lambda keeps this, so a
        // side must stay at one address, which TwoStores ensures by holding it in a unique_ptr.
        state.askPassSoon = [this] { ++asked; };
        // Saves whichever store is current when it is called, so the side that runs the pass must
        // have been made current before.
        state.saveAndRefresh = [](const QString &) { EditCommit::save(EditCommit::Notice::ByCaller); };
    }
    // Makes this side's store the current one for the whole process. After the other side has been
    // used, call it again before touching records here.
    CvModelTool &use()
    {
        AppStoreServices::setCurrent(services.get());
        return *CvModelTool::sharedInstance();
    }
    qint64 pass(const QString &topicId)
    {
        use();
        return library().syncNotebook(topicId);
    }
    qint64 passAll()
    {
        use();
        return library().syncAllNotebooks();
    }
    // The side's passes, its store made current.
    dropbox::LibraryPass library()
    {
        use();
        dropbox::LibraryPass::Hooks hooks;
        hooks.save = [] { EditCommit::save(EditCommit::Notice::ByCaller); };
        return dropbox::LibraryPass(*folder, state, *CvModelTool::sharedInstance(), *defaults, modes, hooks);
    }
    // Saves without marking the notebook dirty for sync, unlike note() and edit(), which go
    // through commit().
    void notebook(const QString &topicId, const QString &title = "Notebook")
    {
        auto context = use().managedObjectContext();
        auto topic = store::recordCast<CvTopic>(context->insertNewObject(entity::kTopic));
        topic->setTopicid(topicId);
        topic->setTitle(title);
        topic->setLocalbookmd5(kBook);
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }
    void note(const QString &noteId, const QString &topicId, const QString &text)
    {
        CvModelTool &tool = use();
        auto note = tool.makeNote(noteId, topicId, kBook);
        note->setValue(attr::kHighlightText, text);
        commit(topicId);
    }
    void edit(const QString &noteId, SchemaName key, const QVariant &value)
    {
        auto note = use().getNoteFromId(noteId);
        // A missing note ends only this helper, with a failure recorded; the calling test
        // continues.
        ASSERT_TRUE(note);
        note->setValue(key, value);
        commit(note->topicid());
    }
    // Saves as an edit does: the notebook marked dirty for sync.
    static void commit(const QString &topicId)
    {
        EditCommit edit;
        edit.markTopicDirty(topicId);
        ASSERT_TRUE(edit.commit(EditCommit::Notice::ByCaller).isStored());
    }
    QString text(const QString &noteId, SchemaName key = attr::kHighlightText)
    {
        auto note = use().getNoteFromId(noteId);
        return note ? note->string(key) : QStringLiteral("<none>");
    }
    QString notebookFolder(const QString &topicId) const { return folder->rootPath() + "/" + topicId; }
    QVariantMap status(const QString &topicId) const
    {
        QFile file(notebookFolder(topicId) + "/" + dropbox::SyncFiles::kStatusFile);
        // Reads the file on disk, not the store, so over a shared folder both sides give the same
        // answer. A file that can't be opened or parsed gives an empty map.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return dropbox::SyncFiles::parseObject(file.readAll()).value_or(QVariantMap());
    }
    QVariantMap entry(const QString &topicId, const QString &noteId) const
    {
        // A level that is missing turns into an empty map at toMap(), so an unknown note gives an
        // empty entry, not an error.
        return status(topicId).value("notesTable").toMap().value(noteId).toMap();
    }

    // Declared first and so destroyed last, after the folder, the defaults and the pass state.
    std::unique_ptr<AppStoreServices> services;
    std::unique_ptr<fnd::UserDefaults> defaults;
    std::unique_ptr<dropbox::SyncedFolder> folder;
    dropbox::PassState state;
    QHash<QString, int> modes;
    int asked = 0;
};

class TwoStores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime::currentDateTimeUtc().addSecs(3600));
        m_shared = QString::fromStdString(makeTempDir("shared"));
        a = std::make_unique<SyncSide>("a", m_shared);
        b = std::make_unique<SyncSide>("b", m_shared);
    }
    void TearDown() override
    {
        // The current store is cleared before the sides go, or the global pointer would outlive
        // the store it points to.
        AppStoreServices::setCurrent(nullptr);
        b.reset();
        a.reset();
        fnd::Clock::setSystem();
    }
    // Time for the files just written to count as settled everywhere.
    static void settle() { fnd::Clock::advance(3000); }

    QString m_shared;
    std::unique_ptr<SyncSide> a;
    std::unique_ptr<SyncSide> b;
};

} // namespace vltest
