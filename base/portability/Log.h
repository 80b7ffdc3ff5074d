#pragma once
// The layer's log line. Thread contract: callable from any thread; each call writes one whole line.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

// Formats with printf rules (8-bit strings through "%s") and writes one line to standard error,
// prefixed with a local time stamp and "vellorance[pid:tid]". A trailing newline of the message
// is kept, otherwise one is added.
void LogPrintf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

VL_PORT_END
