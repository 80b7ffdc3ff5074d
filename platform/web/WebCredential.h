#pragma once
// A user name and password answering a challenge, and how long it is kept. Never logged.
#include <QString>

namespace ui {

struct WebCredential
{
    enum class Persistence {
        None, // used for this answer only
        Session, // kept in memory until the process ends
        Permanent, // kept in the user's secret service
    };

    QString user;
    QString password;
    Persistence persistence = Persistence::Session;
};

} // namespace ui
