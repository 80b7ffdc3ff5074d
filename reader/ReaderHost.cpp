/*
 * Backs the default preferredLanguage() with the head of Qt's ordered interface language list.
 */
#include "reader/ReaderHost.h"

#include <QLocale>

QString ReaderHost::systemLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QStringLiteral("en") : languages.first();
}
