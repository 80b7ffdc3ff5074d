#pragma once
// The preferences window: a tool bar with one button per pane (icon and label) over the selected
// pane. Panes are handed over once, in their order, and live as long as the window; the window is
// made with the controller and only shown on request. Selecting an index outside the panes does
// nothing. The window is a plain top-level widget with the bar and the panes in one column: it has
// no docks, status bar or movable bars, and a main window's dock layout and bevelled bar are a
// large part of what making, painting and tearing down a window this small costs.
// Thread contract: main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class PreferencePane;
class QActionGroup;
class QStackedWidget;
class QToolBar;
class QWidget;

class PreferencesWindowController : public QObject
{
    Q_OBJECT
public:
    explicit PreferencesWindowController(const QString &title, QObject *parent = nullptr);
    ~PreferencesWindowController() override;

    // Takes the pane; its button goes after those added before. The first pane added is selected.
    void addPane(PreferencePane *pane);
    int paneCount() const { return int(m_panes.size()); }
    PreferencePane *paneAt(int index) const;
    int selectedIndex() const { return m_selected; }
    void selectPaneAtIndex(int index);

    QWidget *window() const { return m_window; }
    QToolBar *toolBar() const { return m_toolBar; }
    void showWindow();

private:
    QPointer<QWidget> m_window;
    QToolBar *m_toolBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QActionGroup *m_buttons = nullptr;
    std::vector<PreferencePane *> m_panes;
    int m_selected = -1;
};
