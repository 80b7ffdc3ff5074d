#pragma once
// Who hears a speech player's progress: each finished line, then the end of the whole text and
// its audio. Lines stopped by the player's own stopSpeaking() are not reported.
// Thread contract: main thread only.
#include <QString>

class SpeechPlayer;

class SpeechPlayerDelegate
{
public:
    virtual ~SpeechPlayerDelegate() = default;

    // A line was spoken to its end (`line` as spoken, trimmed).
    virtual void speechSynthesizerDidFinishUtterance(const QString &line) { Q_UNUSED(line); }
    // The text and its audio are done.
    virtual void speechSynthesizerDidFinishSpeaking(SpeechPlayer &player) { Q_UNUSED(player); }
};
