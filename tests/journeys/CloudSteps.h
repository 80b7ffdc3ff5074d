#pragma once
// Steps of the cloud journeys: Preferences > Cloud opened by its key, and an account typed in.
#include "journeys/Journey.h"

namespace vltest {

// Opens Preferences > Cloud once the library's page shows; answers whether its server fields show.
bool openCloudPane(Journey &j, Screen *s);
// Clicks the named field, selects what it holds and types `text` over it.
void typeInto(Journey &j, const Screen &s, const QString &control, const QString &text);
// Types the account into the pane and clicks Sign In.
void signIn(
    Journey &j, const Screen &s, const QString &address, const QString &user, const QString &password);

} // namespace vltest
