#include "base/portability/FileHandle.h"

#include "base/portability/Memory.h"
#include "base/portability/Strings.h"
#include "base/portability/Threads.h"

#include <cstring>

struct FileHandle
{
    FILE *stream; // owned; closed by FileClose
};

namespace {
// One resolution step over s (see PathResolveDots); false when s holds no "..\".
bool resolveOneStep(char *s)
{
    const char *hit = std::strstr(s, "..\\");
    if (!hit)
        return false;
    const size_t p = size_t(hit - s);
    const size_t prefixLen = p > 1 ? p - 1 : 0;

    // The run of dots and backslashes from p: count the "..\" in it and where the last one ends.
    size_t runEnd = p;
    while (s[runEnd] == '.' || s[runEnd] == '\\')
        ++runEnd;
    int steps = 0;
    size_t lastSlash = p + 2;
    for (size_t i = p; i + 2 < runEnd; ++i) {
        if (s[i] == '.' && s[i + 1] == '.' && s[i + 2] == '\\') {
            ++steps;
            lastSlash = i + 2;
        }
    }

    // Cut `steps` trailing components from the prefix.
    size_t keep = prefixLen;
    int cut = 0;
    while (cut < steps) {
        while (keep > 0 && s[keep - 1] != '\\')
            --keep;
        if (keep == 0)
            break; // fewer backslashes than steps: nothing of the prefix remains
        --keep; // drop the backslash itself
        ++cut;
    }
    if (cut < steps)
        keep = 0;
    std::memmove(s + keep, s + lastSlash, std::strlen(s + lastSlash) + 1);
    return true;
}
} // namespace

extern "C" {

void PathResolveDots(char *path)
{
    // Each step removes at least three characters, so this ends.
    while (resolveOneStep(path)) { }
}

FileHandle *FileOpen(const char *path, const char *mode)
{
    if (!path)
        return nullptr;
    char buffer[PORT_PATH_MAX + 1];
    const size_t len = std::strlen(path);
    if (len > PORT_PATH_MAX)
        return nullptr; // the layer's buffers hold no more; refused rather than cut
    std::memcpy(buffer, path, len + 1);
    PathResolveDots(buffer);
    FILE *stream = FileOpenRaw(buffer, mode);
    if (!stream)
        return nullptr;
    auto *file = static_cast<FileHandle *>(MemAlloc(sizeof(FileHandle)));
    if (!file) {
        FileCloseRaw(stream);
        return nullptr;
    }
    file->stream = stream;
    return file;
}

int32_t FileRead(void *buffer, int32_t count, FileHandle *file)
{
    if (!file)
        return -1; // defensive: callers never pass null
    return FileReadRaw(buffer, count, file->stream);
}

int32_t FileSeek(FileHandle *file, int32_t offset, int32_t origin)
{
    if (!file)
        return 0;
    return FileSeekRaw(file->stream, offset, origin);
}

int64_t FileTell(FileHandle *file)
{
    if (!file)
        return -1; // defensive: callers never pass null
    return FileTellRaw(file->stream);
}

void FileClose(FileHandle *file)
{
    if (!file)
        return;
    FileCloseRaw(file->stream);
    MemFree(file);
}

uintptr_t CurrentThreadId(void)
{
    return ThreadSelf();
}

} // extern "C"
