#pragma once
// Typing and clicking into native text editors as a user does: key presses with their text sent
// to the editor widget, and mouse clicks on the host widget.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace vltest {

// One key press and release; the event loop then runs once, since editors tell selection moves
// after their own event.
inline void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

// Each character as a key press; "\n" is Return.
inline void type(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        key(w, c == '\n' ? int(Qt::Key_Return) : int(Qt::Key_unknown), Qt::NoModifier, QString(c));
}

inline void click(QWidget &host, const QPointF &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &release);
}

} // namespace vltest
