#pragma once
// The "restart the program" alert of the preference panes: no title, one message, one button.
// It is window-modal over the preferences window and opened with QDialog::open(), so no nested
// event loop runs while it shows (the caller's stack unwinds at once). Pressing the button (or
// closing the alert any other way) runs the quit function once, which ends the application
// through its normal termination (the termination check saves the store; the termination steps
// record a clean end). Without a parent window the alert is still made, as a plain window.
// Thread contract: main thread only.
#include <QPointer>
#include <functional>

class QMessageBox;
class QWidget;

class RestartAlert
{
public:
    // Shows a new alert over `window`; an alert this object showed before is closed first (without
    // quitting). `quit` may be empty (nothing runs then).
    void show(QWidget *window, std::function<void()> quit);
    // The alert showing now, or null.
    QMessageBox *current() const;

private:
    QPointer<QMessageBox> m_box;
};
