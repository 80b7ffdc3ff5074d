#include "journeys/CloudSteps.h"

namespace vltest {

namespace {

bool activeWindowNot(const Screen &shown, const QString &title)
{
    for (const Screen::Window &w : shown.windows) {
        if (w.kind == "window" && w.title != title && w.active)
            return true;
    }
    return false;
}

} // namespace

bool openCloudPane(Journey &j, Screen *s)
{
    // The shelf shows its tag tree once the library has started: the key waits for it.
    if (!j.waitForScreen([](const Screen &shown) { return shown.shows("All books"); }, 60000, s))
        return false;
    j.key("ctrl+comma");
    if (!j.waitForScreen([](const Screen &shown) { return activeWindowNot(shown, "Vellorance"); }, 30000, s))
        return false;
    const QRect cloud = j.waitForLabel("Cloud", 20000);
    if (cloud.isEmpty())
        return false;
    j.click(cloud.center());
    return j.waitForScreen(
        [](const Screen &shown) { return !shown.namedControl("cloudAddress").isEmpty(); }, 20000, s);
}

void typeInto(Journey &j, const Screen &s, const QString &control, const QString &text)
{
    const QRect field = s.namedControl(control);
    j.click(field.center());
    j.key("ctrl+a");
    j.type(text);
}

void signIn(Journey &j, const Screen &s, const QString &address, const QString &user, const QString &password)
{
    typeInto(j, s, "cloudAddress", address);
    typeInto(j, s, "cloudUser", user);
    typeInto(j, s, "cloudPassword", password);
    j.click(s.namedControl("cloudSignIn").center());
}

} // namespace vltest
