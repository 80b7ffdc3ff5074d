#pragma once
// Which stored hashtags to offer while a hashtag is typed: the word being typed is found by walking
// back from the caret over word characters (letters, digits and "_", not the punctuation of
// "!@#$%^&*()-={[]}|;:',<>.?/") to a "#"; the offers are the stored hashtags that contain it,
// ignoring case, in the locale's case-insensitive order.
// Thread contract: reentrant, except storedHashtags (main thread only).
#include <QString>
#include <QStringList>

class HashtagSuggestion
{
public:
    // The index of the "#" that starts the word ending at `caret` (a position in UTF-16 units),
    // or -1 when the word before the caret does not start with one.
    static int hashFlagPosition(const QString &text, int caret);
    // The hashtags the user has used (the user default corvane_hashtags). The archive is decoded
    // again only when it changed, since every typed letter asks.
    static QStringList storedHashtags();
    // The hashtags of `tags` containing `prefix`, ignoring case, sorted for the locale.
    static QStringList matches(const QStringList &tags, const QString &prefix);
};
