// The dictionary client's reading of a server answer under fuzzing: any bytes give a result, a
// found result has definitions, and nothing crashes or reads out of bounds.
#include "base/DictClient.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const DictClient::Result result = DictClient::parseDefinitions(bytes);
    if (result.status == DictClient::Status::Found && result.definitions.isEmpty())
        std::abort();
    if (result.status == DictClient::Status::Failed && result.error.isEmpty())
        std::abort();
    // The command line of any text stays one line within the protocol's bound.
    const QByteArray command = DictClient::defineCommand(QString::fromUtf8(bytes));
    if (command.size() > 1024 || command.count('\n') != 1 || !command.endsWith("\r\n"))
        std::abort();
    return 0;
}
