#pragma once
// The colour picker's tests: the sixteen highlight colours the note line offers, and a delegate
// that records every report as text ("color #aarrggbb", "style N", "select ...", "cancel").
#include "base/views/NEOColorPickerViewControllerDelegate.h"
#include "model/HighlightStyle.h"

#include <QColor>
#include <QList>
#include <QStringList>

namespace vltest {

inline QList<QColor> sixteenColours()
{
    QList<QColor> colours;
    for (int i = 0; i < 16; ++i) {
        const RgbaColor c = HighlightStyle::colorFromIndex(i);
        colours.append(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
    }
    return colours;
}

struct RecordingDelegate : NEOColorPickerViewControllerDelegate
{
    void colorPickerViewControllerDidChangeColor(NEOColorPickerBaseViewController *, const QColor &c) override
    {
        reports.append(QStringLiteral("color ") + c.name(QColor::HexArgb));
    }
    void colorPickerViewControllerDidChangeStyle(NEOColorPickerBaseViewController *, int style) override
    {
        reports.append(QStringLiteral("style %1").arg(style));
    }
    void colorPickerViewControllerDidSelectColor(NEOColorPickerBaseViewController *, const QColor &c) override
    {
        reports.append(QStringLiteral("select ") + c.name(QColor::HexArgb));
    }
    void colorPickerViewControllerDidCancel(NEOColorPickerBaseViewController *) override
    {
        reports.append(QStringLiteral("cancel"));
    }
    QStringList reports;
};

inline QString colourReport(const QColor &c)
{
    return QStringLiteral("color ") + c.name(QColor::HexArgb);
}

} // namespace vltest
