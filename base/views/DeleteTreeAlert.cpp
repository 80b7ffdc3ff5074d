#include "base/views/DeleteTreeAlert.h"

#include "platform/uikit/AlertController.h"

#include <QCoreApplication>

namespace {

QString tr(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

} // namespace

void confirmTreeDelete(ui::Window *window, int count, std::function<void()> confirmed,
    std::shared_ptr<ui::AlertController> &shown)
{
    if (shown && shown->isVisible())
        shown->dismissWithButtonIndex(-1);
    shown.reset();
    QString message = tr("DeleteNoteTreeWarning");
    message.replace(QLatin1String("%d"), QString::number(count));
    auto alert = ui::AlertController::alertControllerWithTitle(tr("DeleteNoteWarningTitle"), message);
    alert->addAction({ tr("OKButton"), ui::AlertController::ActionStyle::Default, std::move(confirmed) });
    alert->addAction({ tr("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    if (alert->showInWindow(window))
        shown = std::move(alert);
}
