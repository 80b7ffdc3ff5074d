#pragma once
// The shown text of a string key of the application's string table ("Localizable"): the user's
// language's when a translation is installed, else the English text.
// Thread contract: reentrant.
#include <QCoreApplication>
#include <QString>

inline QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}
