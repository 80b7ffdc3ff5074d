/*
 * Asks for a user name and password in an alert and blocks its caller until there is an answer.
 * ask() shows the alert, runs events itself until the text handler has set a result, then returns
 * the credential, or nothing on cancel. The chosen persistence becomes the preselected segment for
 * the next request through TKAURLProtocol.
 */
#include "epub/BrowserCredentialDialog.h"

#include "base/Localized.h"
#include "epub/TKAURLProtocol.h"
#include "platform/uikit/AlertController.h"

#include <QCoreApplication>
#include <QEventLoop>

// Inverse of persistenceFor(). The numbers are positions in the segment titles that ask() passes,
// so all three must change together. Any value other than None and Permanent maps to 1, the
// temporary choice.
int BrowserCredentialDialog::segmentFor(ui::WebCredential::Persistence persistence)
{
    switch (persistence) {
    case ui::WebCredential::Persistence::None:
        return 0;
    case ui::WebCredential::Persistence::Permanent:
        return 2;
    case ui::WebCredential::Persistence::Session:
        break;
    }
    return 1;
}

ui::WebCredential::Persistence BrowserCredentialDialog::persistenceFor(int segment)
{
    if (segment == 0)
        return ui::WebCredential::Persistence::None;
    if (segment == 2)
        return ui::WebCredential::Persistence::Permanent;
    return ui::WebCredential::Persistence::Session;
}

std::optional<ui::WebCredential> BrowserCredentialDialog::ask(
    ui::Window *window, const ui::WebChallenge &challenge)
{
    if (!window)
        return std::nullopt;
    // The message names who asks, so a password goes only where the user means it to.
    QString where = challenge.space.host;
    // A port of 0 or less is left out; host "example.com" with port 8080 reads "example.com:8080".
    if (challenge.space.port > 0)
        where += QLatin1Char(':') + QString::number(challenge.space.port);
    QString message = challenge.space.realm.isEmpty()
        ? where
        : localized("BrowserCredentialWhere").arg(where, challenge.space.realm);
    if (challenge.failures > 0)
        message += QLatin1Char('\n') + localized("BrowserCredentialRefused");
    auto alert
        = ui::AlertController::alertControllerWithTitle(localized("Authentication required:"), message);
    alert->addAction({ localized("Cancel"), ui::AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    // The order of the two fields fixes the indices in the handler: text 0 is the user name, text
    // 1 the password.
    alert->addTextField(ui::AlertController::TextFieldStyle::Plain, localized("Username"));
    alert->addTextField(ui::AlertController::TextFieldStyle::Secure, localized("Password"));
    alert->addSegmentedControl({ localized("Don't save"), localized("Temporary"), localized("Permanent") },
        segmentFor(TKAURLProtocol::defaultCredentialPersistence()));

    int result = -1; // -1 waiting, 0 cancelled, 1 accepted
    ui::WebCredential credential;
    // Installed before the alert is shown, so no answer can be missed. Any button other than the
    // first non-cancel one counts as cancelled.
    alert->setTextHandler([&](int button, const QStringList &texts) {
        if (button != alert->firstOtherButtonIndex()) {
            result = 0;
            return;
        }
        credential.user = texts.value(0);
        credential.password = texts.value(1);
        result = 1;
    });
    if (!alert->showInWindow(window))
        return std::nullopt;
    // Other event handlers can run during this wait, so state outside this function may have
    // changed when it returns. The visibility test ends the loop if the alert disappears without
    // an answer; the result is then still -1 and is treated like a cancel.
    while (result == -1 && alert->isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, kWaitSliceMs);
    if (result != 1)
        return std::nullopt;
    // Reached only after acceptance, so cancelling leaves the remembered default as it was.
    credential.persistence = persistenceFor(alert->selectedSegmentIndex());
    TKAURLProtocol::setDefaultCredentialPersistence(credential.persistence);
    return credential;
}
