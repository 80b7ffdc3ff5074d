/*
 * Builds web addresses for looking up or translating a text. address() picks the service, asks
 * host() for its base and appends the text in the encoding that part of the address needs. User
 * defaults can replace the hosts and the translation language; the device's territory, time zone
 * and languages settle the rest.
 */
#include "base/views/ResearchAddress.h"

#include "platform/foundation/LocalTimeZone.h"
#include "platform/foundation/LocaleTerritory.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/foundation/UserDefaults.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace research {

namespace {

// The hosts end without a slash because address() appends paths that begin with one. The %1 in the
// wiki host is the language, filled in by address().
const QHash<QString, QString> &defaultHosts()
{
    static const QHash<QString, QString> hosts {
        { QStringLiteral("google"), QStringLiteral("https://www.google.com") },
        { QStringLiteral("translate"), QStringLiteral("https://translate.google.com") },
        { QStringLiteral("translatecn"), QStringLiteral("https://translate.google.cn") },
        { QStringLiteral("quora"), QStringLiteral("https://www.quora.com") },
        { QStringLiteral("zhihu"), QStringLiteral("https://www.zhihu.com") },
        { QStringLiteral("wiki"), QStringLiteral("https://%1.m.wikipedia.org") },
        { QStringLiteral("bing"), QStringLiteral("https://www.bing.com") },
        { QStringLiteral("bingcn"), QStringLiteral("https://cn.bing.com") },
    };
    return hosts;
}

// Only these stay as they are; "+" joins words.
const QByteArray kKept = QByteArrayLiteral("-._~+");

QString encoded(const QString &text, const QByteArray &kept)
{
    // Letters and digits of ASCII are never encoded; every other byte of the UTF-8 form is,
    // except those in `kept`.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(kept));
}

} // namespace

QString takenText(const QString &text)
{
    QString taken = text;
    // Carriage returns go first, so a CR LF pair becomes one space and not two.
    taken.remove(QLatin1Char('\r'));
    taken.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return taken;
}

QString encodedWords(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QStringList words;
    // Runs of blanks count as one, and blanks at the ends vanish. A plus inside a word is escaped
    // because a bare one separates words: "a  c++" gives "a+c%2B%2B".
    for (const QString &word : text.split(blanks, Qt::SkipEmptyParts))
        words << encoded(word, QByteArrayLiteral("-._~"));
    return words.join(QLatin1Char('+'));
}

QString encodedText(const QString &text)
{
    // Here a space becomes %20 and a plus stays: "a b+c" gives "a%20b+c".
    return encoded(text, kKept);
}

QString translationLanguage()
{
    // A stored preference is returned as it is, without the shortening below.
    const QString preferred = fnd::UserDefaults::standardUserDefaults().stringForKey(kTranslatePrefKey);
    if (!preferred.isEmpty())
        return preferred;
    const QStringList languages = fnd::PreferredLanguages::list();
    // Only the first two letters count: "fr-CA" gives "fr". Without any language, English is used.
    const QString first = languages.isEmpty() ? QStringLiteral("en") : languages.first().left(2);
    return first == QLatin1String("zh") ? QStringLiteral("zh-CN") : first;
}

QString host(const QString &service)
{
    // A missing or empty replacement falls back to the built-in host, and an unknown service gives
    // an empty string. A replacement for "wiki" needs its own %1, or the language is lost.
    const QString replaced
        = fnd::UserDefaults::standardUserDefaults().dictionaryForKey(kHostsKey).value(service).toString();
    return replaced.isEmpty() ? defaultHosts().value(service) : replaced;
}

QString address(Service service, const QString &text, const QString &otherText, const QString &language)
{
    // Search queries use encodedWords(), since a plus reads as a space there; the wiki path and
    // the translation fragment use encodedText().
    switch (service) {
    case Google:
        return host(QStringLiteral("google")) + QStringLiteral("/search?q=") + encodedWords(text);
    case Image:
        return host(QStringLiteral("google")) + QStringLiteral("/search?q=") + encodedWords(text)
            + QStringLiteral("&tbm=isch");
    case Quora:
        return host(QStringLiteral("quora")) + QStringLiteral("/search?q=") + encodedWords(text);
    case Zhihu:
        return host(QStringLiteral("zhihu")) + QStringLiteral("/search?q=") + encodedWords(text);
    case Bing: {
        // Bing goes by the device's territory, whereas Translate below goes by its time zone.
        const bool mainland = fnd::LocaleTerritory::code() == QLatin1String("CN");
        return host(mainland ? QStringLiteral("bingcn") : QStringLiteral("bing"))
            + QStringLiteral("/search?q=") + encodedWords(text);
    }
    case Wiki: {
        const QString code = language.isEmpty() ? QStringLiteral("en") : language;
        // The language must go in before the text is joined on: to arg() an escape such as %20
        // looks like a placeholder.
        return host(QStringLiteral("wiki")).arg(code) + QStringLiteral("/wiki/") + encodedText(text);
    }
    case Translate: {
        QString full = text;
        // The second text goes on a line of its own; the line break is encoded as %0A.
        if (!otherText.isEmpty())
            full += QLatin1Char('\n') + otherText;
        const bool mainland = fnd::LocalTimeZone::zone().id().contains(QByteArrayLiteral("Asia/Shanghai"));
        const QString target = translationLanguage();
        // One arg() fills both %1 marks, and it applies to this literal alone, so the escapes in
        // the text stay untouched.
        return host(mainland ? QStringLiteral("translatecn") : QStringLiteral("translate"))
            + QStringLiteral("/m/translate?hl=%1#auto/%1/").arg(target) + encodedText(full);
    }
    // No service gives an empty address, which callers must expect.
    case None:
        break;
    }
    return {};
}

} // namespace research
