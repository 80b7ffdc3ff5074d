/*
 * Stacks a bold title label and whatever is later added to the section's layout in one column.
 */
#include "app/PreferenceSection.h"

#include <QLabel>
#include <QVBoxLayout>

PreferenceSection::PreferenceSection(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
{
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // The title starts empty, so its row stays hidden until setTitle() gets some text.
    m_title->hide();
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_title);
}

QString PreferenceSection::title() const
{
    return m_title->text();
}

void PreferenceSection::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

PreferenceSection *PreferenceSection::named(QWidget *parent, const char *objectName)
{
    // With a parent given, Qt's parent ownership deletes the section.
    auto *section = new PreferenceSection(parent);
    section->setObjectName(QString::fromLatin1(objectName));
    return section;
}
