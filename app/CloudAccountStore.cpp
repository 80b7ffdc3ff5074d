#include "app/CloudAccountStore.h"

#include "base/Localized.h"
#include "platform/services/SecretItem.h"
#include "sync/CouchRecordService.h"

#include <QApplication>
#include <QMessageBox>

namespace {

const QString kSchema = QStringLiteral("org.vellorance.CloudServer");

services::SecretItem::Attributes attributesOf(const QUrl &server, const QString &user)
{
    return { { QStringLiteral("server"), server.toString() }, { QStringLiteral("user"), user } };
}

} // namespace

QString CloudAccountStore::storedPassword(const QUrl &server, const QString &user)
{
    return services::SecretItem::find(kSchema, attributesOf(server, user)).value_or(QString());
}

bool CloudAccountStore::keepPassword(const QUrl &server, const QString &user, const QString &password)
{
    return services::SecretItem::store(kSchema, attributesOf(server, user),
        QStringLiteral("Vellorance cloud sync: %1 at %2").arg(user, server.host()), password);
}

void CloudAccountStore::forgetPassword(const QUrl &server, const QString &user)
{
    services::SecretItem::remove(kSchema, attributesOf(server, user));
}

cloud::CloudSyncEngine::Setup CloudAccountStore::engineSetup()
{
    cloud::CloudSyncEngine::Setup setup;
    setup.makeService = [](const cloud::CouchAccount &account) {
        return std::make_shared<cloud::CouchRecordService>(account);
    };
    setup.storedPassword = &CloudAccountStore::storedPassword;
    setup.alert = [](const QString &messageKey) {
        auto *box = new QMessageBox(QApplication::activeWindow());
        box->setObjectName(QStringLiteral("CloudAlert"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setText(localized(messageKey.toUtf8().constData()));
        box->addButton(localized("OKButton"), QMessageBox::AcceptRole);
        box->open();
    };
    return setup;
}
