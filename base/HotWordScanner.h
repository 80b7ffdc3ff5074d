#pragma once
// Finds the hot words of a plain text: hashtags ("#word"), handles ("@word") and web links. The
// scan itself, without views or fonts, so the note record (model) and the hot-word parser and
// label (views) share one definition of what a hashtag is.
//
// Hashtags and handles: a sign at the start of the text or after a non-word character, followed
// by at least one word character (Unicode letters, marks, numbers and "_", tested one UTF-16 unit
// at a time). Links: web addresses with a scheme and "://", or "www." / "host.tld/" addresses
// (protocol "http"); a "scheme:" match without "://" ("javascript:", "mailto:") is never a link.
// Records come as all signs in text order, then all links in match order.
//
// Cost: linear in the text for signs; the link pattern (PCRE2 through QRegularExpression) is
// written so that no input makes its backtracking blow up.
// Thread contract: reentrant, no state.
#include <QList>
#include <QString>
#include <QStringList>

enum HotWordKind : int { HotWordHandle = 0, HotWordHashtag = 1, HotWordLink = 2 };

// One found hot word. `location`/`length` are UTF-16 units in the scanned text; handles and
// hashtags include their sign. `protocol` is set for links only: the scheme as written before
// "://", or "http" for a "www." or "host.tld/" address.
struct HotWordRecord
{
    int hotWord = HotWordHashtag;
    int location = 0;
    int length = 0;
    QString protocol;
    bool operator==(const HotWordRecord &) const = default;
};

class HotWordScanner
{
public:
    static QList<HotWordRecord> scanHotWords(const QString &text, const QStringList &validProtocols);
    static QList<HotWordRecord> scanSigns(const QString &text);
    static QList<HotWordRecord> scanLinks(const QString &text, const QStringList &validProtocols);
    static bool isWordCharacter(QChar c);
    // The distinct hashtags of the text with their "#", in order of first appearance.
    static QStringList hashtags(const QString &text);
};
