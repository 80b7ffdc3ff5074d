#include "exchange/BonjourPicker.h"

#include "base/CallTrace.h"

BonjourPicker::BonjourPicker(const QString &domain, const QString &serviceType, const QString &ownName)
{
    CallTrace::record(QStringLiteral("BonjourPicker::init"),
        { { QStringLiteral("domain"), domain }, { QStringLiteral("type"), serviceType },
            { QStringLiteral("ownName"), ownName } });
}

void BonjourPicker::stop()
{
    CallTrace::record(QStringLiteral("BonjourPicker::stop"));
}
