#pragma once
// What the menu bar asks of the root its commands go to: whether a command can run now (and its
// check mark), running it, the user guide menu of the Help item, and the study workspace that
// undoes, redoes and shows the guidance. The root implements it and outlives the menu bar's use
// of it (the menu bar asks for it anew on every use).
// Thread contract: main thread only.
#include <QString>

class CvUIRidovezuzeController;

class MenuCommandTarget
{
public:
    // Whether the command can run now; `checked` (may be null) is set for a menu item's mark.
    virtual bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const = 0;
    // Runs a menu command (flags 0) or a key with its modifier flags.
    virtual void keyDown(const QString &command, unsigned flags) = 0;
    // Opens the user guide menu.
    virtual void userManual(const void *sender) = 0;
    // The study workspace (null before the launch set it up).
    virtual CvUIRidovezuzeController *workspacePane() const = 0;

protected:
    ~MenuCommandTarget() = default;
};
