#include "platform/foundation/ValueText.h"

namespace fnd {

QString ValueText::text(const QVariant &value, bool *ok)
{
    if (ok)
        *ok = false;
    return {};
}

QString ValueText::dataText(const QByteArray &bytes)
{
    return {};
}

QString ValueText::doubleText(double value)
{
    return {};
}

QString ValueText::dateText(const QDateTime &date)
{
    return {};
}

} // namespace fnd
