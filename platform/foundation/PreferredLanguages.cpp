#include "platform/foundation/PreferredLanguages.h"

#include <QLocale>

namespace fnd {

namespace {
std::optional<QStringList> s_override; // main thread only
}

QStringList PreferredLanguages::list()
{
    if (s_override)
        return *s_override;
    QStringList languages = QLocale().uiLanguages();
    // The C locale stands for "no preference", not for a language.
    languages.removeAll(QStringLiteral("C"));
    return languages;
}

void PreferredLanguages::override(std::optional<QStringList> languages)
{
    s_override = std::move(languages);
}

} // namespace fnd
