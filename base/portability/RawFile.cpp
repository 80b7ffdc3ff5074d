// Plain streams over stdio, with the layer's backslash-to-slash path conversion.
#include "base/portability/RawFile.h"

#include "base/portability/Log.h"

extern "C" {

FILE *FileOpenRaw(const char *path, const char *mode)
{
    if (!path)
        return nullptr;
    // Zero-filled and one byte longer than the limit, so the text is terminated wherever the loop
    // stops.
    char converted[PORT_PATH_MAX + 1] = {};
    int32_t n = 0;
    for (const char *p = path; *p; ++p) {
        // Tested before each byte is written, so the limit applies to the converted path: a
        // doubled backslash counts once, and exactly 2047 bytes still pass.
        if (n == PORT_PATH_MAX) {
            LogPrintf("can't load file %s\r\n", path);
            return nullptr;
        }
        if (*p == '\\') {
            converted[n++] = '/';
            if (p[1] == '\\')
                ++p; // a doubled backslash is one separator
        } else {
            converted[n++] = *p;
        }
    }
    FILE *stream = mode ? fopen(converted, mode) : nullptr;
    if (!stream)
        LogPrintf("can't load file %s\r\n", converted);
    return stream;
}

int32_t FileReadRaw(void *buffer, int32_t count, FILE *stream)
{
    if (count < 0 || (!buffer && count != 0))
        return PORT_E_BADARG;
    if (count == 0)
        return 0;
    // With an element size of 1 the result is a byte count, which the short-read case returns
    // directly.
    const size_t got = fread(buffer, 1, size_t(count), stream);
    if (got == size_t(count))
        return count;
    return ferror(stream) ? -1 : int32_t(got);
}

int32_t FileSeekRaw(FILE *stream, int32_t offset, int32_t origin)
{
    static const int kWhence[] = { SEEK_SET, SEEK_CUR, SEEK_END };
    // Must precede the seek, because origin indexes the three-entry table.
    if (origin < 0 || origin > 2)
        return PORT_E_BADARG;
    // The offset is 32-bit, so one call moves less than 2 GiB forward, although FileTellRaw
    // reports 64-bit positions.
    return fseeko(stream, off_t(offset), kWhence[origin]) == 0 ? 0 : -1;
}

int64_t FileTellRaw(FILE *stream)
{
    return int64_t(ftello(stream));
}

void FileCloseRaw(FILE *stream)
{
    if (stream)
        fclose(stream);
}

} // extern "C"
