/*
 * Asks for confirmation with at most one alert per `shown` handle: the old alert goes, then a new
 * one is built with the count in its message and `confirmed` tied to OK alone.
 */
#include "base/views/DeleteTreeAlert.h"

#include "base/Localized.h"
#include "platform/uikit/AlertController.h"

void confirmTreeDelete(ui::Window *window, int count, std::function<void()> confirmed,
    std::shared_ptr<ui::AlertController> &shown)
{
    confirmTreeDelete(
        window, "DeleteNoteWarningTitle", "DeleteNoteTreeWarning", count, std::move(confirmed), shown);
}

void confirmTreeDelete(ui::Window *window, const char *titleKey, const char *messageKey, int count,
    std::function<void()> confirmed, std::shared_ptr<ui::AlertController> &shown)
{
    if (shown && shown->isVisible())
        shown->dismissWithButtonIndex(-1);
    shown.reset();
    QString message = localized(messageKey);
    message.replace(QLatin1String("%d"), QString::number(count));
    auto alert = ui::AlertController::alertControllerWithTitle(localized(titleKey), message);
    alert->addAction(
        { localized("OKButton"), ui::AlertController::ActionStyle::Default, std::move(confirmed) });
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    // If showInWindow answers false, `shown` stays empty, so the next call has nothing to dismiss.
    if (alert->showInWindow(window))
        shown = std::move(alert);
}
