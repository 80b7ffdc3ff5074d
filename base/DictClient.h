#pragma once
// DictClient: looks a word up in the dictionary server of this machine over the DICT protocol
// (RFC 2229): connect, read the banner, "DEFINE * word", read the definitions, "QUIT". It only
// ever connects to 127.0.0.1 (the port may change, the host may not): the looked-up text is the
// user's reading and leaves the machine through no network. It never starts a server; without one
// (Debian's `dictd` with a database such as `dict-gcide`) the answer is NoServer.
//
// Outside input: the word goes into a command line only as one quoted parameter, with line
// breaks and other control characters turned into spaces and quotes and backslashes escaped, so
// no text can end the command or add another; it is cut to fit the protocol's 1024-octet line.
// The server's answer is read up to kMaxResponseBytes and within the time-out; more, or a malformed
// answer, fails soft (Failed with a message), never hangs.
//
// Thread contract: define() blocks for up to the time-out: call it off the main thread. A client
// is a plain value; separate clients may run on separate threads at once.
#include <QList>
#include <QString>

class DictClient
{
public:
    static constexpr int kDefaultPort = 2628;
    static constexpr int kDefaultTimeoutMs = 5000;
    static constexpr qsizetype kMaxResponseBytes = 1 << 20;

    enum class Status {
        Found, // one definition or more
        NoMatch, // the server knows no definition (552)
        NoServer, // nothing listens on the port
        Failed, // the server refused, broke off, answered malformed, too much or too late
    };
    struct Definition
    {
        QString word;
        QString database; // its short name ("gcide")
        QString databaseDescription; // as the server describes it
        QString text; // the definition's lines joined by "\n"
    };
    struct Result
    {
        Status status = Status::Failed;
        QList<Definition> definitions;
        QString error; // what went wrong, for Failed
    };

    explicit DictClient(int port = kDefaultPort, int timeoutMs = kDefaultTimeoutMs);

    // The definitions of `word` in every database of the server. An empty word (after trimming)
    // answers NoMatch without connecting.
    Result define(const QString &word) const;

    // The command line for `word`, CR LF included (see the class comment).
    static QByteArray defineCommand(const QString &word);
    // Splits a server answer from the "150" line on (dot-stuffed text blocks as the protocol
    // sends them, lines ending in CR LF or LF) into definitions; Failed on a malformed answer.
    static Result parseDefinitions(const QByteArray &answer);

private:
    int m_port;
    int m_timeoutMs;
};
