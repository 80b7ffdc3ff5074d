/*
 * Supplies the sync engine with the operations it queues for one signed-in account. The factory is
 * bound to an engine and an account, and each call builds a fresh operation that reports back
 * through that engine.
 */
#include "sync/evernote/EverNoteStandInOperations.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/Operation.h"
#include "sync/evernote/NoteSyncOperation.h"
#include "sync/evernote/NotebookBindingOperation.h"
#include "sync/evernote/SyncCheckOperation.h"

namespace {

class EngineOperations : public EverNoteOperations
{
public:
    EngineOperations(EverNoteEngineReports &engine, NoteServiceAccount account)
        : m_engine(engine)
        , m_account(std::move(account))
    {
    }
    std::shared_ptr<fnd::Operation> check(const QVariantMap &info) override
    {
        return std::make_shared<SyncCheckOperation>(info, m_engine, m_account);
    }
    std::shared_ptr<fnd::Operation> binding(const QStringList &notebooks, const QStringList &linked) override
    {
        return std::make_shared<NotebookBindingOperation>(notebooks, linked, m_engine, m_account);
    }
    std::shared_ptr<fnd::Operation> noteSync(const QString &topicid) override
    {
        return std::make_shared<NoteSyncOperation>(topicid, m_engine, m_account);
    }
    std::shared_ptr<fnd::Operation> exportNotebook(const QVariantMap &) override
    {
        // An operation with an empty body rather than null, so the engine can queue it like the
        // others.
        return std::make_shared<fnd::Operation>([] {});
    }

private:
    // Held by reference, so the engine must outlive this object. The account is a copy, so a new
    // sign-in needs a new factory.
    EverNoteEngineReports &m_engine;
    NoteServiceAccount m_account;
};

} // namespace

std::unique_ptr<EverNoteOperations> makeEverNoteOperations(
    EverNoteEngineReports &engine, const NoteServiceAccount &account)
{
    return std::make_unique<EngineOperations>(engine, account);
}
