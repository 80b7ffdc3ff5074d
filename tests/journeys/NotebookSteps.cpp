#include "journeys/NotebookSteps.h"

namespace vltest {

QRect mapArea(const Screen &screen)
{
    const QRect mode = screen.label(QStringLiteral("Mind Map"));
    const int top = mode.isEmpty() ? screen.host.top() + 80 : mode.bottom() + 10;
    return QRect(screen.host.left() + 4, top, screen.host.width() - 8, screen.host.bottom() - top - 4);
}

bool showOutlineWithRow(Journey &journey, const QString &row, Screen *last)
{
    journey.key(QStringLiteral("ctrl+6"));
    return journey.waitForScreen(
        [&](const Screen &shown) { return shown.shows(row); }, Journey::kWaitMs, last);
}

QRect showMindMapPane(Journey &journey, int leftOutBelow)
{
    journey.key(QStringLiteral("ctrl+7"));
    Screen s;
    if (!journey.waitForScreen([](const Screen &shown) { return shown.shows(QStringLiteral("Mind Map")); },
            Journey::kWaitMs, &s))
        return {};
    const QRect mode = s.label(QStringLiteral("Mind Map"));
    return QRect(
        s.host.left(), mode.bottom() + 10, s.host.width(), s.host.bottom() - mode.bottom() - leftOutBelow);
}

} // namespace vltest
