/*
 * Divides a change in words per minute by 180 and clamps it, so 270 gives 1, not 1.5.
 */
#include "platform/media/SpeechEngine.h"

#include <algorithm>

namespace media {

double SpeechEngine::rateForChange(double wordsPerMinute)
{
    return std::clamp(wordsPerMinute / kDefaultWordsPerMinute, -1.0, 1.0);
}

} // namespace media
