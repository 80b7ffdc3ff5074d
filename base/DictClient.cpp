/*
 * Looks a word up over the DICT protocol on the loopback address, using a new connection for each
 * lookup that needs one. The word is cleaned and quoted into a single command line; the greeting
 * must be read before that command goes out, and the status line after it decides whether
 * definitions follow. Those lines are gathered raw until the status line that ends them, then
 * parsed as one block without touching the socket. One deadline, started before connecting, covers
 * the whole exchange. Failures come back as a status with an error text.
 */
#include "base/DictClient.h"

#include <QByteArrayList>
#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxCommandLine = 1024; // octets, CR LF included (RFC 2229, 2.2)

using Result = DictClient::Result;
using Status = DictClient::Status;

Result failed(const QString &why)
{
    Result r;
    r.status = Status::Failed;
    r.error = why;
    return r;
}

// One connection to the loopback server with a deadline over everything it does. Owns the socket.
class Connection
{
public:
    // The clock starts here, so connecting, sending and every line read draw on the same time
    // budget rather than getting a fresh one each.
    explicit Connection(int timeoutMs)
        : m_deadline(timeoutMs)
    {
    }
    ~Connection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // 0: connected; ECONNREFUSED and the like: nothing listens; ETIMEDOUT: no answer in time.
    int open(int port)
    {
        // Non-blocking, so that connect, send and recv return at once and wait() is the one place
        // that sleeps, bounded by the deadline.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return errno;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never anything but this machine
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return 0;
        // EINPROGRESS is the normal reply of a non-blocking connect; other errors are final.
        if (errno != EINPROGRESS)
            return errno;
        if (!wait(POLLOUT))
            return ETIMEDOUT;
        // Becoming writable only says that the attempt has ended. SO_ERROR tells how: 0 for
        // connected, otherwise the errno of the failure.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        return error;
    }

    bool send(const QByteArray &data)
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            // The kernel may take only part of the data, so the loop resumes at `sent`.
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE that would end the process.
            const ssize_t n = ::send(m_fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait(POLLOUT))
                continue;
            else
                return false;
        }
        return true;
    }

    // The next line without its CR LF (or LF); false when the server closed, the deadline passed or
    // the answer grew past its bound (error() tells which).
    bool readLine(QByteArray &line)
    {
        for (;;) {
            // One recv can bring several lines or half of one. Bytes after the line end stay in
            // m_buffer for the next call, and m_scanned skips the part already searched, so a long
            // line arriving in pieces is not rescanned from its start.
            const qsizetype eol = m_buffer.indexOf('\n', m_scanned);
            if (eol >= 0) {
                line = m_buffer.left(eol);
                if (line.endsWith('\r'))
                    line.chop(1);
                m_buffer.remove(0, eol + 1);
                m_scanned = 0;
                return true;
            }
            m_scanned = m_buffer.size();
            if (!wait(POLLIN)) {
                m_error = QStringLiteral("The dictionary server did not answer in time.");
                return false;
            }
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0) {
                m_error = QStringLiteral("The dictionary server closed the connection.");
                return false;
            }
            // Counts everything received on this connection, not what is still buffered, so many
            // short lines reach the bound just as one endless line does.
            m_received += n;
            if (m_received > DictClient::kMaxResponseBytes) {
                m_error = QStringLiteral("The dictionary server answered more than can be shown.");
                return false;
            }
            m_buffer.append(chunk, n);
        }
    }

    QString error() const { return m_error; }

private:
    bool wait(short events)
    {
        for (;;) {
            // Read anew on each round, so interrupted or sliced polls do not stretch the deadline.
            // A timer that never expires reports -1, which poll takes as no time limit.
            const qint64 left = m_deadline.remainingTime();
            if (left == 0)
                return false;
            pollfd p { m_fd, events, 0 };
            // Capped at a minute per round, which keeps the value within int; a round that merely
            // times out loops and checks the deadline again.
            const int n = ::poll(&p, 1, int(qMin<qint64>(left, 1000 * 60)));
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
        }
    }

    QDeadlineTimer m_deadline;
    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
    qsizetype m_received = 0;
    QString m_error;
};

// The status code of a reply line, -1 when it starts with no three-digit code.
int codeOf(const QByteArray &line)
{
    // The code must end the line or be followed by a space: "250" and "250 ok" give 250, "2500"
    // gives -1.
    if (line.size() < 3 || !std::isdigit(uchar(line[0])) || !std::isdigit(uchar(line[1]))
        || !std::isdigit(uchar(line[2])) || (line.size() > 3 && line[3] != ' '))
        return -1;
    return line.left(3).toInt();
}

QString serverText(const QByteArray &line)
{
    return QString::fromUtf8(line.mid(4)).trimmed();
}

// The words of a status line: atoms and quoted strings (either quote, backslash escapes).
QByteArrayList tokens(const QByteArray &line)
{
    // For example, 151 "a \"b\"" db "Some text" yields four tokens: 151, a "b", db and Some text.
    // An empty quoted string still yields a token, so later positions hold.
    QByteArrayList out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        QByteArray token;
        const char quote = line[i];
        if (quote == '"' || quote == '\'') {
            for (++i; i < line.size() && line[i] != quote; ++i) {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                token.append(line[i]);
            }
            ++i; // the closing quote (or past the end)
        } else {
            while (i < line.size() && line[i] != ' ')
                token.append(line[i++]);
        }
        out.append(token);
    }
    return out;
}

} // namespace

DictClient::DictClient(int port, int timeoutMs)
    : m_port(port)
    , m_timeoutMs(timeoutMs)
{
}

QByteArray DictClient::defineCommand(const QString &word)
{
    const QByteArray head = "DEFINE * \"";
    const QByteArray tail = "\"\r\n";
    // 1024 less 10 bytes of head and 3 of tail leaves 1011 bytes for the escaped word.
    const qsizetype budget = kMaxCommandLine - head.size() - tail.size();
    QString clean;
    clean.reserve(word.size());
    // A CR or LF inside the word would end the command early and let the rest run as another one.
    // Control characters become spaces, which simplified() then collapses: "ice\r\ncream" is sent
    // as "ice cream".
    for (const QChar c : word)
        clean.append(c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control
                ? QChar(' ')
                : c);
    clean = clean.simplified();

    QByteArray quoted;
    // Whole characters only (a surrogate pair stays together), so the cut never splits UTF-8.
    for (qsizetype i = 0; i < clean.size(); ++i) {
        qsizetype length = clean.at(i).isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        QByteArray piece = clean.mid(i, length).toUtf8();
        // The backslash joins the piece before the budget check, so a cut cannot separate it from
        // the character it escapes. A word over budget is shortened, not refused: 600 two-byte
        // characters become 505.
        if (piece == "\\" || piece == "\"")
            piece.prepend('\\');
        if (quoted.size() + piece.size() > budget)
            break;
        quoted.append(piece);
        i += length - 1;
    }
    return head + quoted + tail;
}

DictClient::Result DictClient::parseDefinitions(const QByteArray &answer)
{
    QByteArrayList lines = answer.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    qsizetype i = 0;
    if (lines.isEmpty() || codeOf(lines.at(0)) != 150)
        return failed(QStringLiteral("The dictionary server gave a malformed answer."));
    Result result;
    // The inner loop advances the same index and stops on the "." line, so the step here lands on
    // the status line after the block.
    for (++i; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const int code = codeOf(line);
        if (code == 250)
            break;
        if (code != 151)
            return failed(QStringLiteral("The dictionary server gave a malformed answer."));
        const QByteArrayList words = tokens(line);
        // Word 0 is the code, 1 the headword and 2 the database name; what remains is the
        // description, which may be absent.
        if (words.size() < 3)
            return failed(QStringLiteral("The dictionary server gave a malformed answer."));
        Definition d;
        d.word = QString::fromUtf8(words.at(1));
        d.database = QString::fromUtf8(words.at(2));
        d.databaseDescription = words.size() > 3 ? QString::fromUtf8(words.mid(3).join(' ')) : QString();
        QByteArrayList text;
        bool closed = false;
        for (++i; i < lines.size(); ++i) {
            const QByteArray &t = lines.at(i);
            if (t == ".") {
                closed = true;
                break;
            }
            // A text line that begins with a dot is sent with an extra one, since a lone "." ends
            // the block: "..x" is restored to ".x".
            text.append(t.startsWith("..") ? t.mid(1) : t);
        }
        if (!closed)
            return failed(QStringLiteral("The dictionary server broke off a definition."));
        d.text = QString::fromUtf8(text.join('\n'));
        result.definitions.append(d);
    }
    // The lines ran out before a 250, so even definitions already parsed are dropped rather than
    // passed off as complete.
    if (i >= lines.size())
        return failed(QStringLiteral("The dictionary server broke off its answer."));
    // A 150 followed directly by 250 carries no definitions and counts as no match.
    result.status = result.definitions.isEmpty() ? Status::NoMatch : Status::Found;
    return result;
}

DictClient::Result DictClient::define(const QString &word) const
{
    const QByteArray command = defineCommand(word);
    // Nothing is left of the word after cleaning, as with one made of spaces, so no connection is
    // opened.
    if (command == "DEFINE * \"\"\r\n") {
        Result none;
        none.status = Status::NoMatch;
        return none;
    }

    Connection connection(m_timeoutMs);
    // A timeout is reported as a failure, because something may be listening but slow. Other
    // connect errors mean NoServer, which carries no error text.
    if (const int error = connection.open(m_port); error != 0) {
        if (error == ETIMEDOUT)
            return failed(QStringLiteral("The dictionary server did not answer in time."));
        Result none;
        none.status = Status::NoServer;
        return none;
    }

    QByteArray line;
    if (!connection.readLine(line))
        return failed(connection.error());
    if (codeOf(line) != 220)
        return failed(QStringLiteral("The dictionary server refused: %1").arg(serverText(line)));
    if (!connection.send(command))
        return failed(QStringLiteral("The dictionary server closed the connection."));
    if (!connection.readLine(line))
        return failed(connection.error());

    Result result;
    const int code = codeOf(line);
    // 552 is the protocol's "no match", an ordinary outcome and not an error.
    if (code == 552) {
        result.status = Status::NoMatch;
    } else if (code != 150) {
        return failed(QStringLiteral("The dictionary server refused: %1").arg(serverText(line)));
    } else {
        // Collect up to the status line that follows the last text block; a line inside a block
        // that looks like a status line is text.
        QByteArray answer = line + '\n';
        bool inText = false;
        for (;;) {
            if (!connection.readLine(line))
                return failed(connection.error());
            answer += line + '\n';
            // The raw "." is compared before any dots are stripped, so a text line sent as ".."
            // does not end the block. For 150, 151, text, ".", 250 the flag turns on at 151 and
            // off at ".", and 250 leaves the loop. Any status other than 151 leaves it too;
            // parseDefinitions then rejects it unless it is 250.
            if (inText)
                inText = line != ".";
            else if (codeOf(line) == 151)
                inText = true;
            else
                break;
        }
        result = parseDefinitions(answer);
    }
    connection.send("QUIT\r\n"); // courtesy only: the answer is complete either way
    return result;
}
