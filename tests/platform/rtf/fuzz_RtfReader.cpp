#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "support/FuzzTimeBudget.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Reading is linear in the input, so its time has a budget linear in the input: a fixed part for
// the document set-up plus a per-byte part, both generous enough for sanitizer builds on a busy
// machine. An input past it is a finding (a quadratic path through the reader), not a slow run;
// the budget holds under libFuzzer only (support/FuzzTimeBudget.h).
constexpr double kBudgetFixedMs = 2000.0;
constexpr double kBudgetPerByteMs = 0.02;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QGuiApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = { name, nullptr };
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    const auto start = std::chrono::steady_clock::now();
    const bool isRtf = rtf::RtfReader::read(bytes, &doc);
    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (vltest::fuzzTimeBudgetApplies() && ms > kBudgetFixedMs + kBudgetPerByteMs * double(size)) {
        std::fprintf(stderr, "reading %zu bytes took %.0f ms\n", size, ms);
        std::abort();
    }
    if (isRtf) {
        QTextDocument again;
        rtf::RtfReader::read(rtf::RtfWriter::write(doc), &again);
        if (again.toPlainText() != doc.toPlainText())
            std::abort();
    }
    return 0;
}
