/*
 * Reads the system locale afresh on each call, so nothing is cached here.
 */
#include "reader/ReaderLanguage.h"

#include <QLocale>
#include <QStringList>

QString ReaderLanguage::systemLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QStringLiteral("en") : languages.first();
}
