#pragma once
// The free-name rule of the library folder: a file that would land on a taken name goes under the
// next free one instead. A name is taken when anything stands there (file, folder, link, also a
// dangling one). The next candidate counts up a trailing number that is 2 or more and otherwise
// appends " 2":
//
//   Notes.pdf -> Notes 2.pdf -> Notes 3.pdf      My Book.pdf -> My Book 2.pdf
//   Notes 1.pdf -> Notes 1 2.pdf                 Ch 12.pdf -> Ch 13.pdf
//
// The number is the leading integer of the last space-separated word of the name without its
// extension ("12b" counts as 12, "Book" as 0); the extension is always the original file's.
// Thread contract: reentrant; the answer is only as good as the moment it was taken (the caller
// creates the file without replacing anything when that matters).
#include <QString>

// The candidate that follows `candidatePath` (a full path), keeping `extension` ("pdf", or empty
// for a name without one).
QString nextFreeFileCandidate(const QString &candidatePath, const QString &extension);

// `folder`/`fileName` when nothing stands there, else the first free candidate after it; null when
// `fileName` is empty or no free name turned up within a generous number of tries.
QString freeFilePath(const QString &folder, const QString &fileName);

// Whether anything, a dangling link included, stands at `path`.
bool pathIsTaken(const QString &path);
