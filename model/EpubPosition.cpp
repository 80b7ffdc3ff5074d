#include "model/EpubPosition.h"

#include <QStringList>

std::optional<EpubPosition> EpubPosition::fromText(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char('|'));
    if (fields.size() < 3)
        return std::nullopt;
    // toDouble: white space around the number aside, 0 for anything else.
    return EpubPosition { fields[2].toDouble() };
}

int EpubPosition::percent() const
{
    return int(fraction * 100);
}
