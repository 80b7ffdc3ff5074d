#pragma once
// The cloud server section of the Cloud pane: the address of the user's own CouchDB server (HTTPS,
// or plain HTTP to this machine only), the user name, the password, Sign In / Sign Out and the
// engine's status line. A wrong password alerts; the right one is kept in the desktop's secret
// store (never in the settings) and the password field is emptied.
// Thread contract: main thread only.
#include "app/PreferenceSection.h"

#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include <functional>

class iCloudSyncManager;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class CloudServerSection : public PreferenceSection
{
public:
    struct Services
    {
        std::function<iCloudSyncManager *()> engine;
        // Keeps or forgets the password of an account in the secret store.
        std::function<bool(const QUrl &server, const QString &user, const QString &password)> keepPassword;
        std::function<void(const QUrl &server, const QString &user)> forgetPassword;
    };

    explicit CloudServerSection(Services services, QWidget *parent = nullptr);
    ~CloudServerSection() override;

    // Sets the texts and shows the saved account and the status.
    void viewWillAppear();
    // Sign In with the fields, or Sign Out while signed in.
    void signInClick();
    void refreshStatus();

    QLineEdit *addressField() const { return m_address; }
    QLineEdit *userField() const { return m_user; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *signInBtn() const { return m_signIn; }
    QLabel *statusLabel() const { return m_status; }
    QMessageBox *alert() const { return m_alert.data(); }

private:
    void showAlert(const char *messageKey);
    iCloudSyncManager *engine() const { return m_services.engine ? m_services.engine() : nullptr; }

    Services m_services;
    QLineEdit *m_address = nullptr, *m_user = nullptr, *m_password = nullptr;
    QLabel *m_addressLabel = nullptr, *m_userLabel = nullptr, *m_passwordLabel = nullptr, *m_status = nullptr;
    QPushButton *m_signIn = nullptr;
    QTimer *m_refresh = nullptr;
    QPointer<QMessageBox> m_alert;
    bool m_signingIn = false;
};
