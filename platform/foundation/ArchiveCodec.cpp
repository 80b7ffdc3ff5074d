#include "platform/foundation/ArchiveCodec.h"

namespace fnd {

QByteArray ArchiveCodec::encode(const QVariant &value, Status *status)
{
    if (status)
        *status = Status::UnsupportedValue;
    return {};
}

QVariant ArchiveCodec::decode(const QByteArray &archive, Status *status)
{
    return decode(archive, Limits(), status);
}

QVariant ArchiveCodec::decode(const QByteArray &archive, const Limits &limits, Status *status)
{
    if (status)
        *status = Status::Malformed;
    return {};
}

QString ArchiveCodec::statusText(Status status)
{
    return {};
}

} // namespace fnd
