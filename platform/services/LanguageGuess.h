#pragma once
// Which language a text is written in, for speech voices and web look-ups: a BCP 47 code ("en",
// "de", "ja", "ko", "zh-Hans", "zh-Hant", ...). Callers that want a language family take the
// first two letters.
//
// How: only the first kSampleLength characters are read. A sample written mostly in East Asian
// scripts is told by script (kana: ja; Hangul: ko; Han alone: zh, Traditional or Simplified by which
// of the characters that exist in one form only are more frequent, Simplified on a tie). Anything
// else goes to libexttextcat's n-gram fingerprints. Too little text (digits, fewer than
// kFewestLetters letters) gives no answer, and languageOf() then answers the first preferred
// interface language.
//
// The fingerprints are found at run time (fingerprintFolders()). Without them only the script test
// answers; errorString() says where they were looked for (Debian: libexttextcat-data).
// Thread contract: any thread (the classifier is loaded once and used under a lock).
#include <QString>
#include <QStringList>

namespace services {

class LanguageGuess
{
public:
    static constexpr int kSampleLength = 1000;
    // Fewer letters than this (outside the East Asian scripts) tell no language.
    static constexpr int kFewestLetters = 10;

    // The language of `text`, else preferredLanguage().
    static QString languageOf(const QString &text);
    // The language of `text`, or "" when the text does not tell.
    static QString bestLanguage(const QString &text);
    // The first of the user's interface languages ("en-US"); "en" when there is none.
    static QString preferredLanguage();

    // Whether the fingerprints were found and loaded (loads them on first call).
    static bool isAvailable();
    // Why they are not available, naming the folders looked in; "" when they are.
    static QString errorString();
    // The folder the fingerprints were loaded from, or "".
    static QString fingerprintFolder();
    // Where they are looked for, in order: "libexttextcat" in each XDG data folder, then the
    // library package's own folder as found at build time.
    static QStringList fingerprintFolders();
};

} // namespace services
