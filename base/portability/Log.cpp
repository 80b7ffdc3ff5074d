// One log line per call, written with a single write so lines of concurrent threads never mix.
#include "base/portability/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

extern "C" void LogPrintf(const char *format, ...)
{
    if (!format)
        return;
    char line[2048];
    timeval tv {};
    gettimeofday(&tv, nullptr);
    tm local {};
    localtime_r(&tv.tv_sec, &local);
    int n = int(strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S", &local));
    n += snprintf(line + n, sizeof line - size_t(n), ".%03d vellorance[%d:%ld] ", int(tv.tv_usec / 1000),
        int(getpid()), long(syscall(SYS_gettid)));
    va_list args;
    va_start(args, format);
    const int body = vsnprintf(line + n, sizeof line - size_t(n), format, args);
    va_end(args);
    // A message longer than the line buffer is cut; the newline below still ends the line.
    size_t len = body < 0 ? size_t(n) : std::min(sizeof line - 2, size_t(n) + size_t(body));
    if (len == 0 || line[len - 1] != '\n')
        line[len++] = '\n';
    ssize_t ignored = write(STDERR_FILENO, line, len);
    (void)ignored;
}
