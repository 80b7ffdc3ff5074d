#pragma once
// The progress display service behind ShowHUD, WaitHUD and StopWaitHUD: one current display (a
// message or a wait spinner), and named hints limited in how often they show, remembered in the
// settings row's lastpromptinfo {name: {"last_date", "prompt_count"}}.
//
// States of the current-display slot:
//   empty   - nothing this service shows is current (a message that is still fading is not).
//   waiting - a spinner over a view, from WaitHUD until StopWaitHUD, a later WaitHUD or a shown
//             message.
// A message is never current: it is forgotten right after it is put on screen and hides itself
// after its duration. Every display reports to hudWasHidden() once it left the screen.
//
// Hint limits: with last showing D and count C, "prompt_timeout0" applies while C is 1 or 2,
// "prompt_timeout1" from 3 on; 0 or absent means no limit. A damaged record (no date or a count of
// 0) is shown and rewritten. While a coach mark was just requested the record is neither read nor
// written; while a coach tour plays nothing shows, but the record still counts a passing hint.
//
// Keys: ShowHUD {"message", "detail", "image" (ui::Image or QImage), "frame" (QRectF in the
// window), "duration" (seconds), "prompt_name", "prompt_timeout0", "prompt_timeout1"};
// WaitHUD {"view" (ui::View * or ui::ViewPtr), "text", "userInteractionEnabled"}. Values of
// another type count as absent.
// Thread contract: main thread only (the root moves posts from other threads there).
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace ui {
class Image;
class ProgressHud;
class View;
}

class CvUIProgressDisplay
{
public:
    // `window` answers the view messages show on (the main window), or null.
    explicit CvUIProgressDisplay(std::function<ui::View *()> window);
    ~CvUIProgressDisplay();

    void ShowHUD(const QVariantMap &info);
    void WaitHUD(const QVariantMap &info);
    void StopWaitHUD();

    void showHUD(const QString &message, const QString &detail, const ui::Image *image, const QRectF &frame,
        double duration);
    void waitHUD(ui::View *view, bool userInteractionEnabled, const QString &text);
    void stopWaitHUD();
    void hudWasHidden(ui::ProgressHud &hud);

    // The current display (a wait display), or null.
    ui::ProgressHud *HUD() const { return m_hud.get(); }
    bool disableWaitHUD() const { return m_disableWait; }
    void setDisableWaitHUD(bool disable) { m_disableWait = disable; }

private:
    // Step 1 of ShowHUD: false when the hint is over its limit; counts it otherwise.
    bool passesPromptLimit(const QVariantMap &info);
    void hideCurrent();
    std::shared_ptr<ui::ProgressHud> makeDisplay(ui::View *on);

    std::function<ui::View *()> m_window;
    std::shared_ptr<ui::ProgressHud> m_hud;
    bool m_disableWait = false;
    // Guards the displays' was-hidden calls against a service that is gone.
    std::shared_ptr<CvUIProgressDisplay *> m_alive;
};
