// UTF-8 to UTF-16 and GBK decoding: the layer's converters against glibc iconv, each pair run on
// the same input in the same process. Bytes per second are the input bytes.
#include "base/portability/GbkCodec.h"
#include "base/portability/UtfConvert.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>
#include <vector>

namespace {
// Book-like text: mostly ASCII prose, or mostly CJK with ASCII punctuation and digits.
std::u16string sampleText(bool cjk)
{
    std::u16string text;
    // The fixed seed makes each call with the same flag return identical text, so runs can be
    // compared.
    uint32_t seed = 12345;
    // The linear congruential step wraps in 32 bits, and bits 16 to 30 are returned, giving 0 to
    // 32767.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // Whole phrases are appended, so the text ends slightly past 1,048,576 units. A CJK round adds
    // 28 units: 20 ideographs and 8 ASCII characters, which make 68 bytes in UTF-8.
    while (text.size() < (1u << 20)) {
        if (cjk) {
            // Common hanzi (all in GB2312's first level) with a little ASCII.
            for (int i = 0; i < 20; ++i)
                text.push_back(char16_t(0x4E00 + next() % 0x1000));
            text += u", 2024. ";
        } else {
            text += u"The quick brown fox jumps over the lazy dog; page ";
            text.push_back(char16_t(u'0' + next() % 10));
            text += u" \u00E9t\u00E9 \u201Cquoted\u201D. ";
        }
    }
    return text;
}

std::string toUtf8(const std::u16string &text)
{
    // Three bytes per UTF-16 unit is the worst case: a BMP character needs at most three, and a
    // surrogate pair needs four for its two units.
    std::string out(text.size() * 3, '\0');
    const char16_t *src = text.data();
    auto *dst = reinterpret_cast<uint8_t *>(out.data());
    Utf16ToUtf8(&src, text.data() + text.size(), &dst, dst + out.size(), UTF_STRICT);
    // The converter has moved dst past the last byte written, so its distance from the start is
    // the real length.
    out.resize(size_t(dst - reinterpret_cast<uint8_t *>(out.data())));
    return out;
}

std::string toGbk(const std::u16string &text)
{
    // GBK uses one or two bytes per character, so twice the unit count is enough.
    std::string out(text.size() * 2, '\0');
    const int32_t n = WStrToGbk(
        reinterpret_cast<uint8_t *>(out.data()), int32_t(out.size()), text.data(), int32_t(text.size()));
    out.resize(size_t(n));
    return out;
}

const std::string &input(int kind)
{
    // All three inputs are built on the first call, whichever kind is asked for. Callers fetch
    // theirs before the timed loop, so generation is not measured.
    static const std::string utf8Latin = toUtf8(sampleText(false));
    static const std::string utf8Cjk = toUtf8(sampleText(true));
    static const std::string gbk = toGbk(sampleText(true));
    switch (kind) {
    case 0:
        return utf8Latin;
    case 1:
        return utf8Cjk;
    default:
        return gbk;
    }
}

void ours(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const std::string &in = input(kind);
    // No input byte yields more than one UTF-16 unit: a three-byte UTF-8 sequence gives one and a
    // four-byte sequence gives two.
    std::vector<char16_t> out(in.size() + 1);
    for (auto _ : state) {
        if (kind == 2) {
            benchmark::DoNotOptimize(GbkToWStr(out.data(), int32_t(out.size()),
                reinterpret_cast<const uint8_t *>(in.data()), int32_t(in.size())));
        } else {
            // The converter takes the addresses of both cursors, so each pass sets them back to
            // the start.
            const auto *src = reinterpret_cast<const uint8_t *>(in.data());
            char16_t *dst = out.data();
            benchmark::DoNotOptimize(
                Utf8ToUtf16(&src, src + in.size(), &dst, out.data() + out.size(), UTF_STRICT));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void platformIconv(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const std::string &in = input(kind);
    std::vector<char16_t> out(in.size() + 1);
    // Naming the byte order keeps iconv from writing a byte order mark, which plain UTF-16 would
    // add.
    iconv_t cd = iconv_open("UTF-16LE", kind == 2 ? "CP936" : "UTF-8");
    if (cd == iconv_t(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    for (auto _ : state) {
        // A call without input returns the descriptor to its initial state, so no pass depends on
        // the previous one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in.data());
        char *dst = reinterpret_cast<char *>(out.data());
        // iconv counts bytes, hence two per output unit, and it changes both counts and both
        // pointers as it goes.
        size_t inLeft = in.size(), outLeft = out.size() * 2;
        benchmark::DoNotOptimize(iconv(cd, &src, &inLeft, &dst, &outLeft));
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
} // namespace

// Argument: 0 UTF-8 Latin prose, 1 UTF-8 CJK text, 2 GBK CJK text.
BENCHMARK(ours)->Name("Utf8ToUtf16/ours")->Arg(0)->Arg(1);
BENCHMARK(platformIconv)->Name("Utf8ToUtf16/iconv")->Arg(0)->Arg(1);
BENCHMARK(ours)->Name("GbkDecode/ours")->Arg(2);
BENCHMARK(platformIconv)->Name("GbkDecode/iconv")->Arg(2);
