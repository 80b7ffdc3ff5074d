#pragma once
// A menu bar item that runs a command of the touch interface: `command()` names it (a name the
// root view controller's dispatcher knows, such as "EditCopy"), and `autoTranslate()` says the
// title (and the title of the item's submenu) is a string-table key replaced by its text when
// the menu is translated. An item without a command is enabled whenever it is validated.
// Thread contract: main thread only.
#include <QAction>
#include <QString>

class CvMenuItem : public QAction
{
    Q_OBJECT
public:
    CvMenuItem(const QString &title, const QString &command, bool autoTranslate, QObject *parent);

    const QString &command() const { return m_command; }
    bool autoTranslate() const { return m_autoTranslate; }

private:
    QString m_command;
    bool m_autoTranslate;
};
