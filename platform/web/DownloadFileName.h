#pragma once
// The rules that turn a name a server or page suggests for a download into one plain file name of
// ours, and the folders a download may be written into.
//
// A suggested name is outside input: it may carry folders ("../../x.pdf", "a\\b.pdf"), hide the
// file (".bashrc"), name a device ("CON.pdf" breaks a copy to a FAT stick) or collide with a file
// that is already there. safeName() keeps only the last path part, drops what no file name of ours
// holds, and never answers an empty, hidden or reserved name; uniqueName() then picks a name no
// file in the target folder has ("x (2).pdf"). Writers still create the file exclusively, since
// another writer may take the same name between the check and the open.
// Thread contract: any thread; the functions touch the file system only to look at names.
#include "base/SafeFileName.h"

#include <QString>

namespace ui {

class DownloadFileName
{
public:
    // The name to use when nothing of the suggestion is left.
    static const QString &fallbackName();
    // Longest name in UTF-8 bytes (SafeFileName's rule).
    static constexpr int kMaxNameBytes = SafeFileName::kMaxNameBytes;

    // One file name without folders; never empty, ".", "..", hidden or a device name.
    static QString safeName(const QString &suggested);
    // `name` (already safe) when no entry of `folder` has it, else "stem (n).ext" with the lowest
    // free n from 2.
    static QString uniqueName(const QString &folder, const QString &name);
    // Whether downloads may be written into `folder`: our documents folder, our temporary folder
    // or a folder inside them, after symbolic links are followed.
    static bool isAllowedFolder(const QString &folder);
};

} // namespace ui
