#include "platform/foundation/LocaleTerritory.h"

#include <QLocale>

namespace fnd {

namespace {
std::optional<QString> s_override; // main thread only
}

QString LocaleTerritory::code()
{
    if (s_override)
        return *s_override;
    const QLocale locale;
    // The C locale and a locale without a territory stand for none.
    if (locale.language() == QLocale::C || locale.territory() == QLocale::AnyTerritory)
        return {};
    return QLocale::territoryToCode(locale.territory()).toUpper();
}

void LocaleTerritory::override(std::optional<QString> code)
{
    s_override = std::move(code);
}

} // namespace fnd
