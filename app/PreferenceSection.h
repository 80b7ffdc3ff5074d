#pragma once
// One titled column of controls on a preference pane: a bold title over the controls added to its
// vertical layout. Lighter than a framed group box (the panes hold several and are painted on
// every opening of the window); an empty title hides the title row.
// Thread contract: main thread only.
#include <QWidget>

class QLabel;

class PreferenceSection : public QWidget
{
public:
    explicit PreferenceSection(QWidget *parent = nullptr);
    // A section of `parent` named `objectName` (the panes' tests find their sections by it).
    static PreferenceSection *named(QWidget *parent, const char *objectName);
    QString title() const;
    void setTitle(const QString &title);

private:
    QLabel *m_title = nullptr;
};
