#pragma once
// The account of the user's own CouchDB server: its address, the user name and the password. The
// password lives in memory only (the secret store keeps it between runs); nothing here logs it.
//
// Addresses: HTTPS, or plain HTTP to this machine alone (127.0.0.1, ::1, localhost), so that a
// password never crosses a network in the clear.
//
// Thread contract: a plain value.
#include <QString>
#include <QUrl>

namespace cloud {

struct CouchAccount
{
    QUrl server; // scheme, host and port only
    QString user;
    QString password;

    bool isComplete() const { return server.isValid() && !user.isEmpty() && !password.isEmpty(); }
    // The user's record name: "name@scheme://host:port".
    QString recordName() const;
    // The own database: "userdb-" and the hexadecimal UTF-8 bytes of the user name.
    QString databaseName() const;

    // The server address typed by the user, normalised to scheme://host:port; an empty error
    // when it may be used, else why not (in English, for the pane's status line key).
    static QUrl parseAddress(const QString &text, QString *error);
    static bool isLoopback(const QString &host);
};

} // namespace cloud
