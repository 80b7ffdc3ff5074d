#include "app/PreferencesWindowController.h"

#include "app/PreferencePane.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

PreferencesWindowController::PreferencesWindowController(const QString &title, QObject *parent)
    : QObject(parent)
    , m_window(new QWidget(nullptr, Qt::Window))
{
    m_window->setWindowTitle(title);
    m_window->setObjectName(QStringLiteral("Preferences"));
    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Outside a main window the bar can neither move nor float.
    m_toolBar = new QToolBar(title, m_window);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    column->addWidget(m_toolBar);
    m_stack = new QStackedWidget(m_window);
    column->addWidget(m_stack, 1);
    m_buttons = new QActionGroup(this);
    m_buttons->setExclusive(true);
    // A window of settings closes as every such window does: Escape, or the desktop's Close keys
    // (Ctrl+W). The window keeps its panes; showWindow() brings it back as it was.
    auto *close = new QAction(m_window);
    QList<QKeySequence> keys { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) };
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!keys.contains(key)) // one action per key: a repeated key would be ambiguous
            keys << key;
    }
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, m_window, &QWidget::close);
    m_window->addAction(close);
}

PreferencesWindowController::~PreferencesWindowController()
{
    delete m_window.data();
}

void PreferencesWindowController::addPane(PreferencePane *pane)
{
    const int index = int(m_panes.size());
    m_panes.push_back(pane);
    m_stack->addWidget(pane);
    QAction *button = m_toolBar->addAction(pane->icon(), pane->label());
    button->setObjectName(pane->identifier());
    button->setCheckable(true);
    m_buttons->addAction(button);
    connect(button, &QAction::triggered, this, [this, index] { selectPaneAtIndex(index); });
    if (m_selected < 0)
        selectPaneAtIndex(0);
}

PreferencePane *PreferencesWindowController::paneAt(int index) const
{
    return index >= 0 && index < paneCount() ? m_panes[size_t(index)] : nullptr;
}

void PreferencesWindowController::selectPaneAtIndex(int index)
{
    if (!paneAt(index) || index == m_selected)
        return;
    m_selected = index;
    m_stack->setCurrentIndex(index);
    m_buttons->actions().at(index)->setChecked(true);
}

void PreferencesWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
