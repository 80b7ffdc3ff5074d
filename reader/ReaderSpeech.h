#pragma once
// Reading a selection aloud, for the reader's selection actions. The reader's owner sets it on the
// reader (ReaderHosts); tests set a fake.
// Thread contract: main thread only.
#include <QString>

class ReaderSpeech
{
public:
    virtual ~ReaderSpeech() = default;

    // Reads `text` aloud in the language guessed from the text itself.
    virtual void playText(const QString &text) = 0;
    // Reads `text` aloud in the language guessed from `languageSample` (the text around it).
    virtual void playText(const QString &text, const QString &languageSample) = 0;
};
