#include "app/PreferencePane.h"

#include <QApplication>
#include <QHash>

PreferencePane::PreferencePane(const QString &identifier, const QString &themeIcon,
    QStyle::StandardPixmap fallbackIcon, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_identifier(identifier)
    , m_themeIcon(themeIcon)
    , m_fallbackIcon(fallbackIcon)
    , m_label(label)
{
    setObjectName(identifier);
}

// Kept for the process: an icon renders its pixmaps once per instance, and the preferences window
// is made anew each time it opens.
QIcon PreferencePane::icon() const
{
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(m_themeIcon);
    if (found == icons.constEnd())
        found = icons.insert(
            m_themeIcon, QIcon::fromTheme(m_themeIcon, QApplication::style()->standardIcon(m_fallbackIcon)));
    return *found;
}
