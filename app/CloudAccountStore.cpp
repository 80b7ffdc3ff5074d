/*
 * Connects the sync engines to the desktop: it fills in the setup each engine is given and keeps
 * server passwords in the secret store. The password functions share one schema and one way of
 * building attributes, so what one stores the others find and remove. The setups hand the engines
 * callbacks that open message boxes without blocking, so an engine carries on while its alert is
 * still showing. The account question alone sends a choice back, through the answer function it
 * was given.
 */
#include "app/CloudAccountStore.h"

#include "base/Localized.h"
#include "platform/services/SecretItem.h"
#include "sync/CouchRecordService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Part of the key of every kept password: with another schema name, passwords stored earlier are
// no longer found.
const QString kSchema = QStringLiteral("org.vellorance.CloudServer");

// Finding, storing and removing must build the same pair, as these attributes are the lookup key.
// The address goes in as its full text, so two spellings that differ by a trailing slash are two
// separate entries.
services::SecretItem::Attributes attributesOf(const QUrl &server, const QString &user)
{
    return { { QStringLiteral("server"), server.toString() }, { QStringLiteral("user"), user } };
}

// The window an alert of the engine belongs to: the active one, else the main window.
QWidget *alertParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // No window is active while another program has the focus, so the first visible main window is
    // taken instead.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(top) && top->isVisible())
            return top;
    }
    // Without a parent the message box becomes a window of its own.
    return nullptr;
}

} // namespace

// Gives a null string when nothing is found, which a caller testing for emptiness cannot tell from
// an empty password that was kept.
QString CloudAccountStore::storedPassword(const QUrl &server, const QString &user)
{
    return services::SecretItem::find(kSchema, attributesOf(server, user)).value_or(QString());
}

bool CloudAccountStore::keepPassword(const QUrl &server, const QString &user, const QString &password)
{
    // The label is for people to read and names only the host, while the lookup uses the whole
    // address. Both values go into one arg call, so a "%2" inside a user name stays as typed.
    return services::SecretItem::store(kSchema, attributesOf(server, user),
        QStringLiteral("Vellorance cloud sync: %1 at %2").arg(user, server.host()), password);
}

void CloudAccountStore::forgetPassword(const QUrl &server, const QString &user)
{
    services::SecretItem::remove(kSchema, attributesOf(server, user));
}

void CloudAccountStore::showAlert(const QString &messageKey)
{
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    auto *box = new QMessageBox(alertParent());
    box->setObjectName(QStringLiteral("CloudAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(localized(messageKey.toUtf8().constData()));
    box->addButton(localized("OKButton"), QMessageBox::AcceptRole);
    box->open();
}

EverNoteSyncEngine::Setup CloudAccountStore::noteServiceSetup()
{
    EverNoteSyncEngine::Setup setup;
    setup.config = NoteServiceConfig::load();
    setup.tokens = NoteServiceTokenStore::desktop();
    setup.openBrowser = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    setup.alert = [](const QString &messageKey) {
        auto *box = new QMessageBox(alertParent());
        box->setObjectName(QStringLiteral("NoteServiceAlert"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(localized("Error"));
        box->setText(localized(messageKey.toUtf8().constData()));
        box->addButton(localized("OKButton"), QMessageBox::AcceptRole);
        box->open();
    };
    return setup;
}

dropbox::DropboxSyncEngine::Setup CloudAccountStore::syncedFolderSetup(const QStringList &libraryFolders)
{
    dropbox::DropboxSyncEngine::Setup setup;
    setup.libraryFolders = libraryFolders;
    setup.alert = &CloudAccountStore::showAlert;
    return setup;
}

cloud::CloudSyncEngine::Setup CloudAccountStore::engineSetup()
{
    cloud::CloudSyncEngine::Setup setup;
    // Each call makes a new service for the account passed in; none is kept here.
    setup.makeService = [](const cloud::CouchAccount &account) {
        return std::make_shared<cloud::CouchRecordService>(account);
    };
    setup.storedPassword = &CloudAccountStore::storedPassword;
    setup.alert = &CloudAccountStore::showAlert;
    setup.askAccountChange = [](const QString &user, std::function<void(bool)> answer) {
        auto *box = new QMessageBox(alertParent());
        box->setObjectName(QStringLiteral("CloudAccountQuestion"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Question);
        box->setText(localized("CloudAccountChanged").arg(user));
        QPushButton *upload = box->addButton(localized("CloudUploadToAccount"), QMessageBox::AcceptRole);
        QPushButton *keep = box->addButton(localized("CloudKeepLocal"), QMessageBox::RejectRole);
        // Closing the question keeps the notebooks here: nothing goes to an account by default.
        box->setDefaultButton(keep);
        box->setEscapeButton(keep);
        // The clicked button is compared, since the result code of custom buttons says little.
        // Escape or closing the window counts as the keep button, so the answer is then false.
        QObject::connect(box, &QMessageBox::finished, box,
            [box, upload, answer = std::move(answer)] { answer(box->clickedButton() == upload); });
        box->open();
    };
    return setup;
}
