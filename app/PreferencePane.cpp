#include "app/PreferencePane.h"

#include <QApplication>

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

QIcon PreferencePane::icon() const
{
    return QIcon::fromTheme(m_themeIcon, QApplication::style()->standardIcon(m_fallbackIcon));
}
