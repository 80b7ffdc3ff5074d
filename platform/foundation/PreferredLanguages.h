#pragma once
// The user's preferred interface languages, most preferred first, as BCP 47 tags ("de-DE", "it").
// Read from the system locale (QLocale::uiLanguages); tests replace the list with override().
// Thread contract: main thread (the override is not guarded).
#include <QStringList>

#include <optional>

namespace fnd {

class PreferredLanguages
{
public:
    // The languages in order; empty when the system names none.
    static QStringList list();
    // Replaces the system's answer until reset with std::nullopt.
    static void override(std::optional<QStringList> languages);
};

} // namespace fnd
