#pragma once
// UTF-16 text repair for what leaves the application as UTF-8 (the store, web pages).
// Thread contract: reentrant, no state.
#include <QString>

class Utf16Text
{
public:
    // The same text with every unpaired surrogate replaced by U+FFFD; the length stays, so
    // positions into the text stay valid.
    static QString withoutLoneSurrogates(QString text);
    // The first `maxUnits` UTF-16 units of the text, one fewer when the cut would fall between the
    // two halves of a surrogate pair (an emoji is kept whole or left out, never halved).
    static QString left(const QString &text, qsizetype maxUnits);
};
