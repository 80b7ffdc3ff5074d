#include "notes/CvAudioPlayer.h"

#include "base/CallTrace.h"

CvAudioPlayer &CvAudioPlayer::sharedInstance()
{
    static CvAudioPlayer player;
    return player;
}

void CvAudioPlayer::stopPlay()
{
    CallTrace::record(QStringLiteral("CvAudioPlayer::stopPlay"));
}
