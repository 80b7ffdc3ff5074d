#pragma once
// The services of the application shell that panes, page views and workers read without
// including app/ (which nothing below it may include): the one implementation is the shell's
// AppDelegate; tests install a fake. Forward declarations only, so any layer can include this.
//
// Thread contract: current() and setCurrent() on the main thread before and after the run loop;
// passwordForFile(), setPasswordForFile() and timerIntervalFromLastTouch() from any thread; the
// other queries on the main thread (modifier keys answer meaningfully only there).
class QString;

class AppServices
{
public:
    virtual ~AppServices() = default;

    // The installed services (null before the shell made them and after it is gone).
    static AppServices *current() { return s_current; }
    static void setCurrent(AppServices *services) { s_current = services; }

    // The password entered for a PDF file since launch ("" when none).
    virtual QString passwordForFile(const QString &path) const = 0;
    virtual void setPasswordForFile(const QString &path, const QString &password) = 0;

    virtual double getMainScreenScale() const = 0;
    // Seconds since the last touch of the window.
    virtual double timerIntervalFromLastTouch() const = 0;
    // The space bar is held with no modifier key.
    virtual bool spacePressed() const = 0;
    virtual bool shiftPressed() const = 0;
    virtual bool ctrlPressed() const = 0;
    virtual bool optionPressed() const = 0;
    virtual bool cmdPressed() const = 0;
    virtual bool appStarted() const = 0;
    // Width in points of the note margin beside the page (0 while the margin is disabled).
    virtual double marginPanelWidth() const = 0;
    // Imports the quick-guide notebook (the first-run walk-through asks for it).
    virtual void importQuickGuide() = 0;
    // Set while a page is being drawn into a PDF file (labels then draw their text as text).
    virtual void setPdfRendering(bool rendering) { (void)rendering; }
    virtual bool pdfRendering() const = 0;
    // Keeps the display awake while set (a long export runs without touches).
    virtual void setIdleTimerDisabled(bool disabled) { (void)disabled; }

private:
    static inline AppServices *s_current = nullptr;
};
