// The pane's three tip screens (pasting a copied passage into the map, the outline, the map), each
// a picture sheet in a navigation bar with a Close button, presented over the window by its root
// view controller and counted by the coaching counters.
#include "notebook/NoteSearchViewController.h"

#include "base/AppServices.h"
#include "base/views/CoachingCounters.h"
#include "base/views/TipSheet.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace {

// The outline and map screens wait until the window was left alone this long, asking again at
// this interval.
constexpr double kQuietSeconds = 2.0;
constexpr int kRetryMs = 1000;

struct TipScreenSheet
{
    const char *coachMark;
    TipSheet sheet;
};

const TipScreenSheet &screenOf(NoteSearchViewController::TipScreen kind)
{
    static const TipScreenSheet paste { "showPasteCoachMark",
        { QSizeF(500, 600), QT_TRANSLATE_NOOP("Localizable", "PasteTips"),
            { { "CopyDemo", QRectF(-1, 120, 384, 230), QT_TRANSLATE_NOOP("Localizable", "CopyToPasteboard"),
                  70, 60, 0 },
                { "BookLink", QRectF(-1, 400, 383, 150), QT_TRANSLATE_NOOP("Localizable", "PasteToMindMap"),
                    40, 40, 0 } } } };
    static const TipScreenSheet outline { "showOutlineCoachMark",
        { QSizeF(480, 740), QT_TRANSLATE_NOOP("Localizable", "MindMapTips"),
            { { "Outline", QRectF(0, 50, 480, 640), nullptr, 0, 0, 0 } } } };
    static const TipScreenSheet mindMap { "showMindMapCoachMark",
        { QSizeF(480, 740), QT_TRANSLATE_NOOP("Localizable", "MindMapTips"),
            { { "MindMap", QRectF(0, 50, 480, 640), nullptr, 0, 0, 0 } } } };
    switch (kind) {
    case NoteSearchViewController::TipScreen::Outline:
        return outline;
    case NoteSearchViewController::TipScreen::MindMap:
        return mindMap;
    case NoteSearchViewController::TipScreen::Paste:
        break;
    }
    return paste;
}

// The window was touched less than kQuietSeconds ago. Without the shell's services there is no
// window to wait for.
bool windowBusy()
{
    const AppServices *services = AppServices::current();
    return services && services->timerIntervalFromLastTouch() < kQuietSeconds;
}

} // namespace

void NoteSearchViewController::showPasteCoachMark()
{
    showTipScreen(TipScreen::Paste);
}

void NoteSearchViewController::showOutlineCoachMark()
{
    showTipScreenWhenQuiet(TipScreen::Outline);
}

void NoteSearchViewController::showMindMapCoachMark()
{
    showTipScreenWhenQuiet(TipScreen::MindMap);
}

QString NoteSearchViewController::tipScreenCoachMark(TipScreen kind)
{
    return QLatin1String(screenOf(kind).coachMark);
}

void NoteSearchViewController::showTipScreenWhenQuiet(TipScreen kind)
{
    if (windowBusy()) {
        // The pane owns the retry: it goes with the pane.
        fnd::DelayedCalls::perform(static_cast<const void *>(this), screenOf(kind).coachMark, {}, kRetryMs,
            [this, kind] { showTipScreenWhenQuiet(kind); });
        return;
    }
    showTipScreen(kind);
}

void NoteSearchViewController::showTipScreen(TipScreen kind)
{
    const TipScreenSheet &screen = screenOf(kind);
    CoachingCounters::coachMarkShown(QLatin1String(screen.coachMark));
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    auto navigation = makeTipSheet(screen.sheet, [this, weakSelf] {
        if (weakSelf.lock())
            dismissModalViewController();
    });
    if (ui::ViewController *root = rootViewController())
        root->presentViewController(navigation, true);
}

void NoteSearchViewController::dismissModalViewController()
{
    if (ui::ViewController *root = rootViewController())
        root->dismissViewController(true);
}

ui::ViewController *NoteSearchViewController::rootViewController()
{
    const ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    return window ? window->rootViewController() : nullptr;
}
