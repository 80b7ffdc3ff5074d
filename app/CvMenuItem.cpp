/*
 * Stores the command and translation flag, both fixed after construction.
 */
#include "app/CvMenuItem.h"

CvMenuItem::CvMenuItem(const QString &title, const QString &command, bool autoTranslate, QObject *parent)
    : QAction(title, parent)
    , m_command(command)
    , m_autoTranslate(autoTranslate)
{
}
