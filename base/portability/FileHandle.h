#pragma once
// The handle-based file interface through which the PDF engine and the PDF library read document
// files. Paths are 8-bit (UTF-8) strings of at most PORT_PATH_MAX bytes; backslash paths have
// their "..\" steps resolved and their backslashes turned into slashes.
// Thread contract: a handle belongs to one user at a time; no lock, no shared state.
#include "base/portability/PortTypes.h"
#include "base/portability/RawFile.h"

VL_PORT_BEGIN

typedef struct FileHandle FileHandle;

// A new handle owning the opened stream, or null when the path is null, longer than PORT_PATH_MAX
// bytes, or cannot be opened (FileOpenRaw has logged "can't load file %s" then).
FileHandle *FileOpen(const char *path, const char *mode);
// What FileReadRaw answers for the handle's stream (the count, -1 on an error, else bytes read).
int32_t FileRead(void *buffer, int32_t count, FileHandle *file);
// What FileSeekRaw answers (0, -1, or -4 for a bad origin); a null handle gives 0.
int32_t FileSeek(FileHandle *file, int32_t offset, int32_t origin);
// The stream's position, -1 on an error.
int64_t FileTell(FileHandle *file);
// Closes the stream and frees the handle; null is ignored.
void FileClose(FileHandle *file);
// Resolves the "..\" steps of a backslash path in place: a\b\..\c becomes a\c, a\..\b becomes \b.
// Paths with slashes pass unchanged.
void PathResolveDots(char *path);
// ThreadSelf of the calling thread: the owner key of the PDF engine's recursive locks.
uintptr_t CurrentThreadId(void);

VL_PORT_END
