/*
 * Runs a small web site on the loopback address, over plain HTTP or TLS, for as long as the object
 * lives. start() writes a Python script and the book into a temporary folder, makes a certificate
 * if TLS is asked for, launches the script and reads back the port it got. url() then builds
 * addresses from that port and scheme, so it is of use only after start() has returned true.
 */
#include "journeys/LoopbackSite.h"

#include <QDir>
#include <QFile>

namespace vltest {

namespace {

// The script takes the folder and "tls" or "plain" as arguments. Binding to port 0 lets the system
// pick a free port, and the port is printed only once the socket is listening and any TLS wrapping
// is done, so a reader of that line can connect at once. HTTP/1.1 keeps connections open, which is
// why every answer carries a Content-Length. HEAD shares the GET path, and answer() leaves out the
// body.
const char kServer[] = R"PY(
import base64, http.server, os, ssl, sys
folder, tls = sys.argv[1], sys.argv[2] == 'tls'
PAGES = {
    '/': b'<html><head><title>Loopback Start</title></head><body><p>Loopback probe page</p>'
         b'<p><a href="/second">Second page</a></p><p><a href="/book.pdf">The book</a></p></body></html>',
    '/second': b'<html><head><title>Second</title></head><body><p>Second loopback page</p></body></html>',
}
SECRET = 'Basic ' + base64.b64encode(b'reader:secret').decode()

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def answer(self, code, body, kind='text/html; charset=utf-8', extra=()):
        self.send_response(code)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)
    def do_HEAD(self):
        self.do_GET()
    def do_GET(self):
        path = self.path.split('?')[0]
        if path == '/auth':
            if self.headers.get('Authorization') != SECRET:
                return self.answer(401, b'<p>Who are you?</p>',
                                   extra=[('WWW-Authenticate', 'Basic realm="Loopback"')])
            return self.answer(200, b'<html><head><title>Inside</title></head>'
                                    b'<body><p>Behind the password</p></body></html>')
        if path == '/book.pdf':
            with open(os.path.join(folder, 'book.pdf'), 'rb') as f:
                data = f.read()
            return self.answer(200, data, 'application/pdf',
                               [('Content-Disposition', 'attachment; filename="Loopback Book.pdf"')])
        if path in PAGES:
            return self.answer(200, PAGES[path])
        return self.answer(404, b'<p>Not here</p>')

server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
if tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, 'cert.pem'), os.path.join(folder, 'key.pem'))
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

} // namespace

// The server loops until it is killed. Waiting here, before the members are destroyed, gives it up
// to five seconds to be gone while m_dir still exists.
LoopbackSite::~LoopbackSite()
{
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool LoopbackSite::start(Tls tls, const QByteArray &book)
{
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return false;
    }
    const QDir dir(m_dir.path());
    QFile script(dir.filePath(QStringLiteral("site.py")));
    QFile bookFile(dir.filePath(QStringLiteral("book.pdf")));
    if (!script.open(QIODevice::WriteOnly) || script.write(kServer) < 0
        || !bookFile.open(QIODevice::WriteOnly) || bookFile.write(book) < 0) {
        m_failure = QStringLiteral("the site's files cannot be written");
        return false;
    }
    // Closing flushes what QFile still buffers; without it python3 could read a cut-off script or
    // book.
    script.close();
    bookFile.close();
    m_tls = tls == Tls::SelfSigned;
    if (m_tls) {
        // -nodes leaves the key without a passphrase, so the server can load it unattended. The
        // alternative name is the IP address that url() uses, for clients that compare the two.
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                dir.filePath(QStringLiteral("cert.pem")), QStringLiteral("-subj"),
                QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1") });
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            m_failure = QStringLiteral("openssl made no certificate");
            return false;
        }
    }
    m_process = std::make_unique<QProcess>();
    // Errors of the script appear on the test's own stderr, while stdout stays readable here for
    // the port line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral("python3"),
        { script.fileName(), m_dir.path(), m_tls ? QStringLiteral("tls") : QStringLiteral("plain") });
    if (!m_process->waitForStarted(10000)) {
        m_failure = QStringLiteral("python3 did not start");
        return false;
    }
    // One read may bring only part of the line, so the loop goes on until a newline is there. The
    // 20 seconds apply to each wait, and a script that exits early ends the wait with false.
    while (!m_process->canReadLine()) {
        if (!m_process->waitForReadyRead(20000)) {
            m_failure = QStringLiteral("the site named no port");
            return false;
        }
    }
    // toInt() gives 0 for text that is no number, so the check below covers that too.
    m_port = m_process->readLine().trimmed().toInt();
    if (m_port <= 0)
        m_failure = QStringLiteral("the site named no port");
    return m_port > 0;
}

QUrl LoopbackSite::url(const QString &path) const
{
    // The path must start with a slash, as nothing is put between it and the port. It is filled in
    // last, so percent escapes in it are not taken for placeholders.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_port)
                    .arg(path));
}

} // namespace vltest
