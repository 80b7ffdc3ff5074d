/*
 * Compares a notebook's author, region and link flag with the account state, read afresh from the
 * store services on each call. Both public functions leave early when nobody is signed in, because
 * the ownership test means nothing without a name. The owner kind asks Dropbox before that, while
 * the account test ignores it.
 */
#include "library/NotebookOwnerKind.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"

namespace {

struct NoteServiceUser
{
    QString name; // empty: nobody is signed in
    bool ischina = false;
};

NoteServiceUser noteServiceUser()
{
    const AppStoreServices *services = AppStoreServices::current();
    const EverNoteSyncManager *engine = services ? services->evernoteSyncManager() : nullptr;
    const std::optional<QVariantMap> info = engine ? engine->userInfo() : std::nullopt;
    if (!info)
        return {};
    return { info->value(QStringLiteral("username")).toString(),
        info->value(QStringLiteral("ischina")).toBool() };
}

bool dropboxLinked()
{
    const AppStoreServices *services = AppStoreServices::current();
    const DropboxSyncManager *engine = services ? services->dropboxSyncManager() : nullptr;
    return engine && engine->isAuthenticated();
}

// Needs a non-empty user name: with an empty one, a notebook without an author could match.
bool ownedBy(const CvTopic &notebook, const NoteServiceUser &user)
{
    return notebook.string(attr::kAuthor) == user.name
        && notebook.value(attr::kIschina).toBool() == user.ischina;
}

} // namespace

int NotebookOwnerKind(const CvTopic &notebook)
{
    if (dropboxLinked())
        return 0;
    const NoteServiceUser user = noteServiceUser();
    if (user.name.isEmpty())
        return 1;
    // A notebook without an author counts as the user's own here; in NotebookInEvernoteAccount it
    // passes only with the link flag.
    if (notebook.string(attr::kAuthor).isEmpty())
        return 0;
    if (ownedBy(notebook, user))
        return 0;
    return notebook.value(attr::kIslink).toBool() ? 0 : 2;
}

bool NotebookInEvernoteAccount(const CvTopic &notebook)
{
    const NoteServiceUser user = noteServiceUser();
    if (user.name.isEmpty())
        return false;
    if (!ownedBy(notebook, user) && !notebook.value(attr::kIslink).toBool())
        return false;
    // The lowest bit marks local only: modes 0 and 2 pass, mode 1 does not.
    return (notebook.syncmode().toLongLong() & 1) == 0;
}
