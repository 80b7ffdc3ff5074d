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
};
