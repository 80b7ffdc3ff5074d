#pragma once
// The wire to the note service: Thrift's HTTP client over a TLS socket (the peer's certificate
// checked against the system's certificate authorities and its host name), or over a plain socket
// to 127.0.0.1 alone, with connect, send and receive timeouts on every socket, under the binary
// protocol with limits on string and container lengths, so a hostile or broken answer fails as a
// protocol error instead of a huge allocation. Thrift's own log lines go to our log category
// "vellorance.noteservice.thrift".
//
// Thread contract: any thread; each client made here belongs to the thread that uses it.
#include <QString>
#include <QUrl>

#include <memory>

namespace apache::thrift::protocol {
class TProtocol;
}

struct NoteServiceTransportOptions
{
    QString caFile; // certificate authorities trusted; the system bundle when empty
    int timeoutMs = 30000; // connect, send and receive, each
};

class NoteServiceTransport
{
public:
    // Longest string or binary field and longest list read from an answer.
    static constexpr int kStringLimit = 256 * 1024 * 1024;
    static constexpr int kContainerLimit = 1024 * 1024;

    // A protocol on an opened connection to `url` (https, or http on 127.0.0.1), or null with
    // `error` set. Opening connects; a refused or unverified peer answers null.
    static std::shared_ptr<apache::thrift::protocol::TProtocol> open(
        const QUrl &url, const NoteServiceTransportOptions &options, QString *error);
    // Sends Thrift's own log lines to our category (once per process).
    static void routeThriftLog();
};
