#include "app/AppUrl.h"

#include <QStringList>

const QString AppUrl::kScheme = QStringLiteral("revuvivudivud");
const QString AppUrl::kMigrateScheme = QStringLiteral("revuvivudivudmigrate");

namespace {

// The components after `prefix` when `text` is longer than it and starts with it (without regard
// to case); empty otherwise. Fewer than two components leave the form without meaning.
QStringList componentsAfter(const QString &text, const QString &prefix)
{
    if (text.size() <= prefix.size() || !text.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    const QStringList parts = text.mid(prefix.size()).split(QLatin1Char('/'));
    return parts.size() < 2 ? QStringList() : parts;
}

} // namespace

AppUrl AppUrl::parse(const QString &absoluteString)
{
    AppUrl url;
    // The migration prefix first: it is the longer of the two and begins like the other.
    QStringList parts = componentsAfter(absoluteString, kMigrateScheme + QStringLiteral("://"));
    if (!parts.isEmpty()) {
        if (parts.first().compare(QLatin1String("migrate_database"), Qt::CaseInsensitive) == 0)
            url.m_kind = Kind::MigrateDatabase;
        return url;
    }
    parts = componentsAfter(absoluteString, kScheme + QStringLiteral("://"));
    if (parts.isEmpty() || parts.at(1).isEmpty())
        return url;
    if (parts.first().compare(QLatin1String("note"), Qt::CaseInsensitive) == 0)
        url.m_kind = Kind::Note;
    else if (parts.first().compare(QLatin1String("notebook"), Qt::CaseInsensitive) == 0)
        url.m_kind = Kind::Notebook;
    else
        return url;
    url.m_id = parts.at(1);
    return url;
}

bool AppUrl::isOurScheme(const QString &text)
{
    return text.startsWith(kScheme + QLatin1Char(':'), Qt::CaseInsensitive)
        || text.startsWith(kMigrateScheme + QLatin1Char(':'), Qt::CaseInsensitive);
}
