#include "exchange/FileOpening.h"

#include "base/CallTrace.h"

void FileOpening::openFiles(const QStringList &files)
{
    CallTrace::record(
        QStringLiteral("AppDelegate::application:openFiles:"), { { QStringLiteral("files"), files } });
}
