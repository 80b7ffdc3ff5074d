// The local web server against a bare TCP sink, both taking the same upload in the same run:
//   Sink:   a plain accept/recv loop writing every byte it receives to a file (no HTTP at all,
//           past finding the end of the head to know how long the body is);
//   Server: HttpServer with hooks that write the form's file part to a file.
// Both are fed by the same curl command (a 256 MiB file as a multipart form over loopback). The
// server should stay within 1.5x of the sink. Each benchmark reports the peak resident size of the
// process during its own runs (the high-water mark is reset before each): the server's must stay
// flat, near the sink's, since no upload is ever held in memory.
#include "platform/services/HttpServer.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace services;

namespace {

constexpr qint64 kUploadBytes = 256LL * 1024 * 1024;

QTemporaryDir &benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString sourceFile()
{
    static const QString path = [] {
        const QString p = benchDir().filePath("upload.bin");
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 7));
        for (qint64 written = 0; written < kUploadBytes; written += block.size())
            f.write(block);
        return p;
    }();
    return path;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

bool upload(int port)
{
    QProcess curl;
    curl.start("curl",
        { "-sS", "-o", "/dev/null", "-F", "file=@" + sourceFile() + ";filename=landed.bin",
            QStringLiteral("http://127.0.0.1:%1/upload").arg(port) });
    return curl.waitForFinished(600'000) && curl.exitCode() == 0;
}

class DiskHooks : public HttpConnectionHooks
{
public:
    bool supportsMethod(const QString &method, const QString &) override { return method == u"POST"; }
    bool expectsBody(const HttpRequest &) override { return true; }
    qint64 bodyLimit(const HttpRequest &) override { return kUploadBytes * 2; }
    std::optional<HttpResponse> response(const HttpRequest &) override
    {
        return HttpResponse::data("stored", "text/plain");
    }
    void partBegan(const HttpUploadPart &part) override
    {
        m_file = std::make_unique<QFile>(benchDir().filePath("server-" + part.fileName));
        m_file->open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    void bodyPiece(QByteArrayView bytes) override
    {
        if (m_file)
            m_file->write(bytes.data(), bytes.size());
    }
    void partEnded() override { m_file.reset(); }

private:
    std::unique_ptr<QFile> m_file;
};

// Accepts one connection, writes all it receives to a file, answers once the declared body is in.
class BareSink
{
public:
    BareSink()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::listen(m_listener, 4);
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~BareSink()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    void serve()
    {
        std::vector<char> buffer(64 * 1024);
        while (!m_stop) {
            const int sock = ::accept(m_listener, nullptr, nullptr);
            if (sock < 0)
                return;
            const QByteArray path = benchDir().filePath("sink.bin").toLocal8Bit();
            const int out = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            QByteArray head;
            qint64 expected = -1;
            qint64 received = 0;
            for (;;) {
                const ssize_t n = ::recv(sock, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    break;
                if (::write(out, buffer.data(), size_t(n)) != n)
                    break;
                received += n;
                if (expected < 0) {
                    head.append(buffer.data(), qsizetype(std::min<ssize_t>(n, 65536)));
                    const qsizetype end = head.indexOf("\r\n\r\n");
                    if (end >= 0) {
                        const qsizetype at = head.toLower().indexOf("content-length:");
                        expected = end + 4
                            + head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                        if (head.contains("Expect: 100-continue"))
                            ::send(sock, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL);
                    }
                }
                if (expected >= 0 && received >= expected)
                    break;
            }
            ::close(out);
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(sock, answer, sizeof(answer) - 1, MSG_NOSIGNAL);
            ::close(sock);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

void BM_UploadBareSink(benchmark::State &state)
{
    sourceFile();
    BareSink sink;
    resetPeakResident();
    for (auto _ : state) {
        if (!upload(sink.port()))
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * kUploadBytes);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}

void BM_UploadHttpServer(benchmark::State &state)
{
    sourceFile();
    HttpServer server([] { return std::make_unique<DiskHooks>(); });
    HttpServer::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = 0;
    if (server.start(settings) != HttpServer::Error::None) {
        state.SkipWithError("server did not start");
        return;
    }
    resetPeakResident();
    for (auto _ : state) {
        if (!upload(server.port()))
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * kUploadBytes);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    if (QFile(benchDir().filePath("server-landed.bin")).size() != kUploadBytes)
        state.SkipWithError("the upload did not land whole");
}

} // namespace

BENCHMARK(BM_UploadBareSink)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UploadHttpServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
