/*
 * Chooses the Qt Multimedia backend through the environment and takes players down in a fixed
 * order.
 */
#include "platform/media/MediaSetup.h"

#include <QByteArray>
#include <QMediaPlayer>
#include <QUrl>
#include <QtGlobal>

namespace media {

void MediaSetup::prepareProcess()
{
    // A variable set to an empty value counts as set and is kept.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("gstreamer"));
}

void MediaSetup::releasePlayer(std::unique_ptr<QMediaPlayer> &player)
{
    if (!player)
        return;
    player->stop();
    player->setSource(QUrl());
    player.reset();
}

} // namespace media
