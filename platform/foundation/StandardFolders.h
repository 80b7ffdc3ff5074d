#pragma once
// The application's own folders. Each accessor creates its folder (with parents) when missing and
// answers its absolute path; when creation fails it still answers the path and logs, so the
// caller's own file operation reports the failure — except temporaryFolder(), which answers an
// empty string rather than a folder it could not make private.
//
// Paths follow the XDG variables at the time of the call (tests point them at a private home).
#include <QString>

namespace fnd {

class StandardFolders
{
public:
    // "<XDG data home>/Tessaly.VelloranceMac": the store, media and other application data.
    static QString dataFolder();
    // "<XDG cache home>/Vellorance": files that can be made again (media caches, page caches).
    static QString cacheFolder();
    // "<XDG documents>/Vellorance": the books the user sees as files. Never the whole Documents
    // folder.
    static QString documentsFolder();
    // "<XDG config home>/Vellorance": the user-defaults file.
    static QString configFolder();
    // "<XDG cache home>/Vellorance/tmp": scratch files of this user only. Made mode 0700; an
    // existing folder with looser mode is tightened; a symlink, a non-folder or a folder owned by
    // another user answers "" (never a shared or foreign folder).
    static QString temporaryFolder();
    // `path` as a folder of this user only, made mode 0700 when missing (its parent must exist),
    // tightened when looser; "" with a log line for a symlink, a non-folder or a folder owned by
    // another user.
    static QString privateFolder(const QString &path);
};

} // namespace fnd
