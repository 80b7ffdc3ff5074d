#pragma once
// An error of the cloud service as the engine sees it: a code in the service's numbering and, for
// a partial failure, the error of each record. Messages are for logs: they never hold a password,
// a cookie or the contents of a record.
#include <QMap>
#include <QString>

namespace cloud {

struct CloudError
{
    enum Code : int {
        None = 0,
        Internal = 1, // an answer we cannot read, or a TLS failure (reported, never retried silently)
        PartialFailure = 2, // see itemErrors
        NetworkUnavailable = 3, // refused, no route, no name
        NetworkFailure = 4, // reset, timed out
        NotAuthenticated = 9, // no account, a wrong password, no access to the own database
        UnknownItem = 11,
        ServerRecordChanged = 14, // a record changed on the server since we read it
        ChangeTokenExpired = 21, // the database was made again, or the token is past its end
        ZoneNotFound = 26, // the own database is missing and we may not create it
        UserDeletedZone = 28, // the own database was deleted
        RateLimited = 7, // 429 or 503; retryAfterSeconds says how long to wait
        ParticipantMayNeedVerification = 33,
        ConnectionInterrupted = 4097, // the server failed in the middle (500, 502, 504)
    };

    int code = None;
    QString message;
    QMap<QString, CloudError> itemErrors; // by record name, for PartialFailure
    int retryAfterSeconds = 0;

    bool isError() const { return code != None; }
    static CloudError of(int code, const QString &message = {})
    {
        CloudError error;
        error.code = code;
        error.message = message;
        return error;
    }
};

} // namespace cloud
