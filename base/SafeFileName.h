#pragma once
// The rules that turn a name from outside (a name a server or page suggests, a notebook title) into
// one plain file name of ours, and a free name in a folder.
//
// Outside names may carry folders ("../../x.pdf", "a\\b.pdf"), hide the file (".bashrc"), name a
// device ("CON.pdf" breaks a copy to a FAT stick) or collide with a file that is already there.
// component() keeps only the last path part, drops what no file name of ours holds, and never
// answers an empty, hidden or reserved name; freeName() then picks a name no file in the target
// folder has ("x (2).pdf"). Writers still create the file exclusively, since another writer may
// take the same name between the check and the open.
// Thread contract: any thread; the functions touch the file system only to look at names.
#include <QString>

#include <functional>

class SafeFileName
{
public:
    // Longest name in UTF-8 bytes, below the 255 of common file systems so that freeName() can
    // add its " (n)".
    static constexpr int kMaxNameBytes = 240;

    // One file name without folders, at most kMaxNameBytes; never empty, ".", "..", hidden or a
    // device name: `fallback` when nothing of `suggested` is left.
    static QString component(const QString &suggested, const QString &fallback);
    // Longest file name of common file systems, in UTF-8 bytes.
    static constexpr int kMaxFileNameBytes = 255;
    // An export name (a title, then usually the time stamp "(yyyy-MM-dd-HH-mm-ss)") with its title
    // cut between whole characters so that the name followed by `suffixBytes` more bytes (the
    // extension, a journal's suffix) fits kMaxFileNameBytes; the stamp is kept whole.
    static QString fittedExportName(const QString &exportName, int suffixBytes);
    // The longest start of `text` that fits in `bytes` of UTF-8, cut between whole characters.
    static QString cutToUtf8Bytes(const QString &text, int bytes);
    // `name` (already safe) when no entry of `folder` has it, else "stem (n).ext" with the lowest
    // free n from 2. With `reusable`, a taken name whose path it accepts is answered as well (the
    // first such name or free name in that order).
    static QString freeName(const QString &folder, const QString &name,
        const std::function<bool(const QString &path)> &reusable = {});
};
