#pragma once
// One voice of a speech engine: its name as the engine lists it and its locale in the form
// "de_DE" (language, underscore, territory). A null voice (no name) stands for the engine's
// default voice wherever a voice is chosen.
#include <QString>

namespace media {

struct SpeechVoice
{
    QString name;
    QString locale;

    bool isNull() const { return name.isEmpty(); }
    friend bool operator==(const SpeechVoice &, const SpeechVoice &) = default;
};

} // namespace media
