#pragma once
// The territory of the user's locale as its two-letter code ("CN", "DE"), where region-bound
// services choose their regional site. Read from the system locale (QLocale); tests replace it with
// override(), as PreferredLanguages does for languages.
// Thread contract: main thread (the override is not guarded).
#include <QString>

#include <optional>

namespace fnd {

class LocaleTerritory
{
public:
    // The code, upper case; empty when the locale names no territory.
    static QString code();
    // Replaces the system's answer until reset with std::nullopt.
    static void override(std::optional<QString> code);
};

} // namespace fnd
