#pragma once
// What the reader asks of the library around the study workspace: going back to it, and opening a
// book of it (a PDF export saved into the library opens). The reader's owner sets it on the reader
// (ReaderHosts); tests set a fake.
// Thread contract: main thread only.
#include <QString>

class ReaderLibrary
{
public:
    virtual ~ReaderLibrary() = default;

    // Back to the library while the study workspace shows (nothing otherwise).
    virtual void goRootHome() = 0;
    // Opens the library's book `bookmd5` a turn later; `clearHistory` drops the reader's anchor
    // history first.
    virtual void delayOpenBook(const QString &bookmd5, bool clearHistory) = 0;
};
