#pragma once
// Plain buffered file streams: the bottom of the file layer (FileHandle.h). Paths are 8-bit
// strings; backslashes are taken as separators. Thread contract: a stream belongs to one user at
// a time; the functions keep no shared state.
#include "base/portability/PortTypes.h"

#include <stdio.h>

VL_PORT_BEGIN

// Longest path the layer handles, in bytes, without its terminator.
enum { PORT_PATH_MAX = 2047 };

// Opens path in mode (such as "rb"). Every backslash becomes a slash; a doubled backslash becomes
// a single slash. Null for a null path or mode, a converted path longer than PORT_PATH_MAX bytes,
// or when the platform refuses; failures log "can't load file %s".
FILE *FileOpenRaw(const char *path, const char *mode);
// Reads count bytes: count when all were read; -1 when the stream reports an error; else the
// number read (a short read at the end of the file). -4 for a null buffer with a non-zero count
// or a negative count.
int32_t FileReadRaw(void *buffer, int32_t count, FILE *stream);
// Moves to offset from origin (0 start, 1 current, 2 end): 0 on success, -1 when the platform
// refuses, -4 for an origin outside 0..2 (the stream is then left where it was).
int32_t FileSeekRaw(FILE *stream, int32_t offset, int32_t origin);
// Current position, or -1 on error.
int64_t FileTellRaw(FILE *stream);
// Closes the stream; null is ignored.
void FileCloseRaw(FILE *stream);

VL_PORT_END
