// The local web server's two parsers under fuzzing: the input is served as one whole connection
// (cpp-httplib's request parsing, our bounds, our form reader and hooks), and it is read as a form
// body by the form reader alone, once whole and once in pieces whose sizes the first byte picks;
// the two readings must find the same parts. A crash, a hang past the time budget (under libFuzzer
// only: support/FuzzTimeBudget.h) or a difference is a finding.
#include "platform/services/HttpEngine.h"
#include "platform/services/HttpMemoryStream.h"
#include "platform/services/MultipartParser.h"
#include "support/FuzzTimeBudget.h"

#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace services;

constexpr double kBudgetFixedMs = 2000.0;
constexpr double kBudgetPerByteMs = 0.05;

// Takes any form body to a small limit, answers every request with a few bytes.
class FuzzHooks : public HttpConnectionHooks
{
public:
    bool supportsMethod(const QString &, const QString &) override { return true; }
    bool expectsBody(const HttpRequest &) override { return true; }
    qint64 bodyLimit(const HttpRequest &) override { return 1 << 20; }
    std::optional<HttpResponse> response(const HttpRequest &request) override
    {
        if (request.path == u"/template")
            return HttpResponse::data(
                HttpResponse::fillTemplate(request.path, { { "a", "b" } }, u'%').toUtf8(), "text/plain");
        return HttpResponse::data("ok", "text/plain");
    }
};

class Recorder : public MultipartParser::Sink
{
public:
    void partBegan(const HttpUploadPart &part) override
    {
        events << "part " + part.name + " " + part.fileName;
        if (!part.fileName.isEmpty() && part.fileName != HttpUploadPart::safeFileName(part.fileName.toUtf8()))
            std::abort(); // a safe name is its own safe name
    }
    void partData(QByteArrayView bytes) override
    {
        if (events.isEmpty() || !events.last().startsWith("data "))
            events << "data ";
        events.last() += QString::fromLatin1(bytes.toByteArray().toHex());
    }
    void partEnded() override { events << "end"; }
    QStringList events;
};

QStringList readForm(QByteArrayView body, int piece, bool *finished)
{
    Recorder recorder;
    MultipartParser parser("XyZ", 512, recorder);
    for (qsizetype at = 0; at < body.size(); at += piece) {
        if (!parser.feed(body.sliced(at, std::min<qsizetype>(piece, body.size() - at))))
            break;
    }
    *finished = parser.isFinished();
    recorder.events << (parser.state() == MultipartParser::State::Invalid ? "invalid" : "valid");
    return recorder.events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int piece = 1 + data[0] % 16;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const auto start = std::chrono::steady_clock::now();

    HttpLimits limits;
    limits.requestLineBytes = 256;
    limits.headerLineBytes = 256;
    limits.headerBytes = 2048;
    limits.headerCount = 16;
    limits.partHeaderBytes = 512;
    HttpEngine engine(
        limits, HttpDocumentRoot(), [] { return std::make_unique<FuzzHooks>(); }, 1);
    HttpMemoryStream stream(input, { piece }, limits);
    engine.serveConnection(stream);

    bool wholeFinished = false;
    bool piecesFinished = false;
    const QStringList whole = readForm(input, int(input.size()) + 1, &wholeFinished);
    const QStringList pieces = readForm(input, piece, &piecesFinished);
    // Data may arrive in more or fewer pieces; joined per part (above) it must be the same. A body
    // found malformed stops at the fault, which a reading in pieces may reach with less handed on.
    if (whole.last() == "valid" && (whole != pieces || wholeFinished != piecesFinished)) {
        std::fprintf(stderr, "form read whole and in %d-byte pieces differs\n", piece);
        std::abort();
    }

    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (vltest::fuzzTimeBudgetApplies() && ms > kBudgetFixedMs + kBudgetPerByteMs * double(size)) {
        std::fprintf(stderr, "serving %zu bytes took %.0f ms\n", size, ms);
        std::abort();
    }
    return 0;
}
