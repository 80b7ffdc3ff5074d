#pragma once
// One pane of the preferences window: the widget shown while its tool bar button is selected,
// with the identifier, icon and label of that button. The icon is the desktop icon theme's named
// icon, or the given style icon where the theme has none. A pane is made once and kept with its
// window; a pane reads its settings when it is shown and writes them as they change.
// Thread contract: main thread only.
#include <QIcon>
#include <QString>
#include <QStyle>
#include <QWidget>

class PreferencePane : public QWidget
{
    Q_OBJECT
public:
    PreferencePane(const QString &identifier, const QString &themeIcon, QStyle::StandardPixmap fallbackIcon,
        const QString &label, QWidget *parent = nullptr);

    const QString &identifier() const { return m_identifier; }
    QIcon icon() const;
    const QString &label() const { return m_label; }

private:
    QString m_identifier;
    QString m_themeIcon;
    QStyle::StandardPixmap m_fallbackIcon;
    QString m_label;
};
