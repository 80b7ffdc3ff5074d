#pragma once
// The page addresses of the workspace's web look-ups: the look-up text as the services take it,
// percent-encoded, filled into each service's path and query, on the service's host.
//
// Hosts: our defaults below, each replaceable through the user default "corvane_researchhosts"
// (a dictionary from a service's key to its base address, scheme and host with an optional port,
// no path). The encyclopedia's base holds "%1" where its language code goes (the code is the first
// label of its host name). The translation service and the web search each have a mainland-China
// site of their own ("translatecn", "bingcn").
//
// Failure modes: an empty text fills the template with nothing; an encyclopedia look-up without a
// language goes to the English site.
// Thread contract: any thread (the user defaults are read, not written).
#include <QString>

namespace research {

// The services by their mode numbers (5 and 9 are not used).
enum Service {
    None = 0,
    Google = 1,
    Translate = 2,
    Image = 3,
    Quora = 4,
    Zhihu = 6,
    Wiki = 7,
    Bing = 8,
};

// The user default holding the replaced hosts.
inline const QString kHostsKey = QStringLiteral("corvane_researchhosts");
// The user default naming the translation's target language.
inline const QString kTranslatePrefKey = QStringLiteral("corvane_translatepref");

// The text of a look-up as the workspace keeps it: carriage returns removed, each line feed one
// space.
QString takenText(const QString &text);
// The words of a text (split at spaces and tabs, empty pieces dropped), each percent-encoded with
// a "+" inside a word sent as %2B, joined by "+".
QString encodedWords(const QString &text);
// A text percent-encoded whole, keeping letters, digits and "-._~+".
QString encodedText(const QString &text);
// The target language of a translation: "corvane_translatepref" when set, else the first two
// letters of the first preferred language ("en" without one), "zh" becoming "zh-CN".
QString translationLanguage();
// The base address of a service's site ("translatecn" and "bingcn" included).
QString host(const QString &service);
// The page of `service` for the look-up: `text` and, for translations, `otherText` (added after a
// line feed when not empty); `language` is the encyclopedia's language code.
QString address(Service service, const QString &text, const QString &otherText, const QString &language);

} // namespace research
