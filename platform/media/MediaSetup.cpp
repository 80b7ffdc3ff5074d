#include "platform/media/MediaSetup.h"

#include <QByteArray>
#include <QtGlobal>

namespace media {

void MediaSetup::prepareProcess()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("gstreamer"));
}

} // namespace media
