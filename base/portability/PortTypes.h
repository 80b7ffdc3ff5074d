#pragma once
// Shared types and result codes of the portability layer: a plain-C interface used by the PDF
// engine, the PDF library's hooks and the EPUB reader. Everything here has C linkage.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
// A wide unit is one UTF-16 code unit. C++ callers see char16_t so u"" literals work directly;
// C callers see a 16-bit unsigned integer of the same size and alignment.
typedef char16_t WChar;
#define VL_PORT_BEGIN extern "C" {
#define VL_PORT_END }
#else
typedef uint16_t WChar;
#define VL_PORT_BEGIN
#define VL_PORT_END
#endif

// Error codes returned in place of a result; pointer-returning functions return them cast to a
// pointer (see PortIsError).
enum {
    PORT_E_BADARG = -4, // argument out of range
    PORT_E_NOTHREADMEM = -10, // no memory for a thread handle
    PORT_E_NOMUTEXMEM = -11, // no memory for a mutex
};

#define PORT_ERRPTR(code) ((void *)(intptr_t)(code))

// True when a pointer result is one of the negative error codes above.
static inline int PortIsError(const void *p)
{
    return (intptr_t)p < 0 && (intptr_t)p >= -64;
}
