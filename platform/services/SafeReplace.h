#pragma once
// Puts a finished export (a file or a folder such as an ".oo3" document) at the place the user
// chose, replacing what is there only once the new one is complete:
//   1. a complete copy is made beside the target under a hidden name (".vellorance-<id>.part");
//   2. a file over a file: one rename over the target, which never shows a half-written file;
//      otherwise the old target is renamed aside (".vellorance-<id>.old"), the copy renamed in,
//      and the old one removed;
//   3. any failure removes the copy and, when the old target was moved aside, renames it back.
// The source is left as it was. A failure answers false with the old target in place.
//
// Thread contract: any thread; two replaces of one target at once are the caller's to avoid.
#include <QString>

#include <functional>

namespace services {

class SafeReplace
{
public:
    static bool replace(const QString &source, const QString &target);

    // Tests: `fails(path)` answers true to make the copy of that source file fail, as a full disk
    // would; an empty function turns the fault off.
    static void setCopyFaultForTesting(std::function<bool(const QString &path)> fails);
};

} // namespace services
