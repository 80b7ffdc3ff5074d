#pragma once
// The bounds the local web server holds every connection to. Past a head bound the peer gets 414
// (request line) or 431 (header lines, their total or their count) before anything more is read;
// past a body or part-header bound, 413. Either way the connection then closes.
// Thread contract: none (a plain value, copied into the server at start).
#include <QtGlobal>

namespace services {

struct HttpLimits
{
    int requestLineBytes = 8 * 1024;
    int headerLineBytes = 8 * 1024;
    int headerBytes = 32 * 1024;
    int headerCount = 64;
    // A multipart part's headers (and the form's preamble, if any) never legitimately get this long.
    int partHeaderBytes = 16 * 1024;
    // The whole head must arrive within this; each read of a body within readTimeoutMs.
    int headTimeoutMs = 10'000;
    int readTimeoutMs = 10'000;
    int writeTimeoutMs = 10'000;
    // How long a kept-alive connection may wait for its next request, and how many it may make.
    int keepAliveTimeoutMs = 5'000;
    int keepAliveMaxRequests = 100;
};

} // namespace services
