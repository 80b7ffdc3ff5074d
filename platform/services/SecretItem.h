#pragma once
// One secret kept in the desktop's secret store (the Secret Service over D-Bus, through
// libsecret), found by a schema name and string attributes. The secret never reaches a log, a
// settings file or a trace; failures log the schema only. Without a reachable store every call
// fails soft: nothing found, nothing kept.
//
// Thread contract: any thread; each call blocks on the session bus for a moment.
#include <QMap>
#include <QString>

#include <optional>

namespace services {

class SecretItem
{
public:
    using Attributes = QMap<QString, QString>;

    static std::optional<QString> find(const QString &schema, const Attributes &attributes);
    // Keeps `secret` under the attributes (replacing an item with the same ones); false on failure.
    static bool store(
        const QString &schema, const Attributes &attributes, const QString &label, const QString &secret);
    static void remove(const QString &schema, const Attributes &attributes);
};

} // namespace services
