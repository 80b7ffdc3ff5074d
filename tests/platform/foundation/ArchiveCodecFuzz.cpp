// libFuzzer target for the archive decoder: any input must decode to a model value or to a clear
// refusal, and whatever decodes must archive again and decode to the same text form. Every build
// replays the inputs in fuzz/archive_codec (replay_archive_codec); the libFuzzer program needs clang:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVL_FUZZ=ON
//       -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address -DVL_DIRS=platform/foundation
//   cmake --build build-fuzz --target fuzz_archive_codec
//   build-fuzz/tests/platform/foundation/fuzz_archive_codec -artifact_prefix=<inputs folder>/ CORPUS_COPY
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/ValueText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    fnd::ArchiveCodec::Status status = fnd::ArchiveCodec::Status::Ok;
    const QVariant value = fnd::ArchiveCodec::decode(input, &status);
    if (status != fnd::ArchiveCodec::Status::Ok) {
        if (value.isValid())
            std::abort(); // a refusal must answer no value
        return 0;
    }
    const QByteArray again = fnd::ArchiveCodec::encode(value, &status);
    if (status != fnd::ArchiveCodec::Status::Ok)
        std::abort();
    if (fnd::ValueText::text(fnd::ArchiveCodec::decode(again)) != fnd::ValueText::text(value))
        std::abort();
    return 0;
}
