#pragma once
// The language guess the reader's dictionary look-up asks. The reader's owner sets it on the reader
// (ReaderHosts); tests set a fake.
// Thread contract: main thread only.
#include <QString>

class ReaderLanguage
{
public:
    virtual ~ReaderLanguage() = default;

    // The language a text is written in (a BCP 47 code), "" when the text does not tell.
    virtual QString bestLanguage(const QString &text) const = 0;
    // The first of the user's interface languages.
    virtual QString preferredLanguage() const = 0;

    // The system's first interface language, "en" when it names none.
    static QString systemLanguage();
};
