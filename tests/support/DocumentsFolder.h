#pragma once
// The library's documents folder of the test home, emptied for a test that reads what lands there.
#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QString>

namespace vltest {

// The documents folder, made anew and empty.
inline QString emptyDocumentsFolder()
{
    QDir(fnd::StandardFolders::documentsFolder()).removeRecursively();
    return fnd::StandardFolders::documentsFolder();
}

} // namespace vltest
