#pragma once
// The user's local time zone, in which days begin and end and reminders fall due: the system's
// (QTimeZone::systemTimeZone) unless tests replace it with override(), as PreferredLanguages does
// for languages.
// Thread contract: zone() and toLocal() from any thread (background work plans days with them);
// override() from the test's main thread while no other thread reads it.
#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace fnd {

class LocalTimeZone
{
public:
    static QTimeZone zone();
    // `time` as a date and time of the local zone.
    static QDateTime toLocal(const QDateTime &time);
    // Replaces the system's zone until reset with std::nullopt.
    static void override(std::optional<QTimeZone> zone);
};

} // namespace fnd
