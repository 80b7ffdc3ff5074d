// The sharing frame reader under fuzzing: the input arrives as reads whose sizes the first byte
// picks, as a peer's stream would cut it. A crash, pending data past its bound, a body with a zero
// byte or a hang past the time budget (under libFuzzer only) is a finding.
#include "exchange/SharingFrames.h"
#include "support/FuzzTimeBudget.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const auto start = std::chrono::steady_clock::now();
    SharingFrameReader reader;
    for (qsizetype at = 0; at < input.size(); at += piece) {
        for (const SharingFrameReader::Frame &frame : reader.feed(input.mid(at, piece))) {
            if (frame.body.contains(QChar(u'\0'))) {
                std::fprintf(stderr, "a frame body holds a zero byte\n");
                std::abort();
            }
            if (frame.kind == SharingFrameReader::Frame::Kind::Hello)
                SharingFrames::versionNumber(
                    SharingFrames::parseHello(frame.body).value_or(SharingFrames::Hello {}).version);
        }
        if (reader.pending() > SharingFrameReader::kMaxPending) {
            std::fprintf(stderr, "%lld bytes pending\n", static_cast<long long>(reader.pending()));
            std::abort();
        }
    }
    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (vltest::fuzzTimeBudgetApplies() && ms > 1000.0 + 0.01 * double(size)) {
        std::fprintf(stderr, "reading %zu bytes took %.0f ms\n", size, ms);
        std::abort();
    }
    return 0;
}
