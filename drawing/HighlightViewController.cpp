#include "drawing/HighlightViewController.h"

#include "base/CallTrace.h"

void HighlightViewController::ccTouchesBegan(const ui::TouchSet &touches, ui::Event &)
{
    record(QStringLiteral("began"), touches);
}

void HighlightViewController::ccTouchesMoved(const ui::TouchSet &touches, ui::Event &)
{
    record(QStringLiteral("moved"), touches);
}

void HighlightViewController::ccTouchesEnded(const ui::TouchSet &touches, ui::Event &)
{
    record(QStringLiteral("ended"), touches);
}

void HighlightViewController::ccTouchesCancelled(const ui::TouchSet &touches, ui::Event &)
{
    record(QStringLiteral("cancelled"), touches);
}

void HighlightViewController::cacheDrawActionList()
{
    CallTrace::record(QStringLiteral("HighlightViewController::cacheDrawActionList"));
}

void HighlightViewController::record(const QString &phase, const ui::TouchSet &touches)
{
    m_touchLog.append(phase);
    CallTrace::record(QStringLiteral("HighlightViewController::touches"),
        { { QStringLiteral("phase"), phase }, { QStringLiteral("count"), touches.size() } });
}
