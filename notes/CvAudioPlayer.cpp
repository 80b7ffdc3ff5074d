/*
 * Each player request is only recorded in CallTrace under its own name, and the list and note are
 * not kept, so no call depends on an earlier one; a null note is recorded with an empty noteid.
 */
#include "notes/CvAudioPlayer.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"

CvAudioPlayer &CvAudioPlayer::sharedInstance()
{
    static CvAudioPlayer player;
    return player;
}

void CvAudioPlayer::stopPlay()
{
    CallTrace::record(QStringLiteral("CvAudioPlayer::stopPlay"));
}

void CvAudioPlayer::playStopAudioList(const QStringList &audioLst, const std::shared_ptr<CvBookNote> &note)
{
    CallTrace::record(QStringLiteral("CvAudioPlayer::playStopAudioList:note:"),
        { { QStringLiteral("audioLst"), audioLst },
            { QStringLiteral("noteid"), note ? note->noteid() : QString() } });
}

void CvAudioPlayer::refreshActionList()
{
    CallTrace::record(QStringLiteral("CvAudioPlayer::refreshActionList"));
}
