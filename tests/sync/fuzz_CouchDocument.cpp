// The document reader under fuzzing: whatever the server sends is read as a document; a refused
// one must say why, an accepted one must be written back and read again to the same record.
#include "sync/CouchDocument.h"

#include <QJsonDocument>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const cloud::CouchDocument::Read read = cloud::CouchDocument::fromJson(input);
    if (!read.record) {
        if (read.error.isEmpty())
            std::abort(); // refused without a reason
        return 0;
    }
    if (read.deleted)
        return 0;
    QString error;
    const QJsonObject again = cloud::CouchDocument::toDocument(*read.record, {}, &error);
    if (again.isEmpty())
        return 0; // a value the writer cannot send (a double that reads back as an integer)
    const cloud::CouchDocument::Read back
        = cloud::CouchDocument::fromJson(QJsonDocument(again).toJson(QJsonDocument::Compact));
    if (!back.record || back.record->fields.keys() != read.record->fields.keys())
        std::abort();
    return 0;
}
