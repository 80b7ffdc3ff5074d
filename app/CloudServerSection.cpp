/*
 * Edits and applies the account of the CouchDB server that the sync engine talks to. The
 * constructor builds the form, then viewWillAppear fills it from the saved account. refreshStatus
 * derives what is enabled and shown from the engine and m_signingIn, and runs each second as well
 * as after a state change. signInClick either signs out at once or starts a sign-in whose callback
 * clears m_signingIn and reports through showAlert. The engine is fetched anew on each use and may
 * be null.
 */
#include "app/CloudServerSection.h"

#include "base/Localized.h"
#include "sync/CouchAccount.h"
#include "sync/iCloudSyncManager.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CloudServerSection::CloudServerSection(Services services, QWidget *parent)
    : PreferenceSection(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("cloudServerBox"));
    auto *form = new QFormLayout;
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("cloudAddress"));
    m_address->setPlaceholderText(QStringLiteral("https://couch.example.org:6984"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("cloudUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("cloudPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_addressLabel = new QLabel(this);
    m_userLabel = new QLabel(this);
    m_passwordLabel = new QLabel(this);
    form->addRow(m_addressLabel, m_address);
    form->addRow(m_userLabel, m_user);
    form->addRow(m_passwordLabel, m_password);
    // The cast relies on the base class having installed a QVBoxLayout; another layout type would
    // make it undefined behaviour.
    static_cast<QVBoxLayout *>(layout())->addLayout(form);
    m_signIn = new QPushButton(this);
    m_signIn->setObjectName(QStringLiteral("cloudSignIn"));
    layout()->addWidget(m_signIn);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("cloudStatus"));
    m_status->setWordWrap(true);
    layout()->addWidget(m_status);
    connect(m_signIn, &QPushButton::clicked, this, &CloudServerSection::signInClick);
    connect(m_password, &QLineEdit::returnPressed, this, &CloudServerSection::signInClick);
    m_refresh = new QTimer(this);
    m_refresh->setInterval(1000);
    connect(m_refresh, &QTimer::timeout, this, &CloudServerSection::refreshStatus);
    // Polling picks up engine changes that send no signal here, such as a new sync status.
    m_refresh->start();
    // Comes last because it writes to the labels, fields and button created above.
    viewWillAppear();
}

CloudServerSection::~CloudServerSection() = default;

void CloudServerSection::viewWillAppear()
{
    setTitle(localized("CloudServer"));
    m_addressLabel->setText(localized("CloudServerAddress"));
    m_userLabel->setText(localized("CloudServerUser"));
    m_passwordLabel->setText(localized("CloudServerPassword"));
    if (iCloudSyncManager *icloud = engine(); icloud && icloud->engine()) {
        const cloud::CouchAccount saved = icloud->engine()->savedAccount();
        // Only empty fields are filled, so text typed but not yet submitted survives another
        // appearance.
        if (m_address->text().isEmpty() && saved.server.isValid())
            m_address->setText(saved.server.toString());
        if (m_user->text().isEmpty())
            m_user->setText(saved.user);
    }
    refreshStatus();
}

void CloudServerSection::refreshStatus()
{
    iCloudSyncManager *icloud = engine();
    const bool signedIn = icloud && icloud->isAuthenticated();
    m_signIn->setText(localized(signedIn ? "CloudSignOut" : "CloudSignIn"));
    m_signIn->setEnabled(!m_signingIn && icloud && icloud->engine());
    m_address->setEnabled(!signedIn && !m_signingIn);
    m_user->setEnabled(!signedIn && !m_signingIn);
    m_password->setEnabled(!signedIn && !m_signingIn);
    // syncStatus is reached only when signedIn is true, which already implies a non-null manager.
    QString status = signedIn ? icloud->syncStatus() : localized("CloudSignedOut");
    if (m_signingIn)
        status = localized("CloudSigningIn");
    m_status->setText(status);
}

void CloudServerSection::signInClick()
{
    iCloudSyncManager *icloud = engine();
    // Return in the password field also lands here, and that field stays enabled without an
    // engine, so the disabled button alone is not enough.
    if (!icloud || !icloud->engine() || m_signingIn)
        return;
    cloud::CloudSyncEngine *sync = icloud->engine();
    if (icloud->isAuthenticated()) {
        // Copied before signOut, so forgetPassword still has the server and user whatever signOut
        // does to the stored account.
        const cloud::CouchAccount saved = sync->savedAccount();
        sync->signOut();
        if (m_services.forgetPassword)
            m_services.forgetPassword(saved.server, saved.user);
        refreshStatus();
        return;
    }
    QString problem;
    cloud::CouchAccount account;
    account.server = cloud::CouchAccount::parseAddress(m_address->text(), &problem);
    account.user = m_user->text().trimmed();
    account.password = m_password->text();
    // The parser's problem is a string-table key, looked up by showAlert while the temporary UTF-8
    // buffer still exists.
    if (!problem.isEmpty()) {
        showAlert(problem.toUtf8().constData());
        return;
    }
    if (!account.isComplete()) {
        showAlert("CloudAccountIncomplete");
        return;
    }
    // Set before signIn, so a callback that runs immediately can still clear it.
    m_signingIn = true;
    refreshStatus();
    QPointer<CloudServerSection> self(this);
    // The reply may come after the section is gone, hence the guarded pointer. The account is
    // captured by value, so the password kept is the one that was tried.
    sync->signIn(account, [self, account](const cloud::CloudError &error) {
        if (!self)
            return;
        self->m_signingIn = false;
        if (error.code == cloud::CloudError::NotAuthenticated) {
            self->showAlert("CloudSignInFailed");
        } else if (error.isError()) {
            self->showAlert("CloudServerUnreachable");
        } else {
            // Failing to keep the password only alerts; the sign-in stands and the field is still
            // emptied. After a failed sign-in the field keeps its text for another try.
            if (self->m_services.keepPassword
                && !self->m_services.keepPassword(account.server, account.user, account.password))
                self->showAlert("CloudPasswordNotKept");
            self->m_password->clear();
        }
        self->refreshStatus();
    });
}

void CloudServerSection::showAlert(const char *messageKey)
{
    // One alert at a time: m_alert becomes null by itself once a closed box is deleted.
    if (m_alert)
        m_alert->close();
    auto *box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("CloudAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(localized(messageKey));
    box->addButton(localized("OKButton"), QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    m_alert = box;
    // Returns at once, so the timer and sync callbacks go on while the alert is up.
    box->open();
}
