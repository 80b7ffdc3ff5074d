// The reader pane's colours from the theme: its view, the tool bar and the readers' views, applied
// with every layout.
#include "study/CvUIDetailViewController.h"

#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/FlatUIKit.h"
#include "reader/BookViewController.h"
#include "study/CvUIToolBar.h"

// The pane's view takes the page colour while the bars are hidden, the background colour while
// they show; the tool bar is the two half and half; the reader is black under the dark theme.
void CvUIDetailViewController::applyColors()
{
    if (!isViewLoaded())
        return;
    const RgbaColor background = InterfaceTheme::defaultBackgroundColor();
    const RgbaColor page = InterfaceTheme::defaultBookPageColor();
    view()->setBackgroundColor(FlatUIKit::toQColor(m_barsShown ? background : page));
    m_toolBar->setBackgroundColor(FlatUIKit::toQColor(RgbaColor::mix(background, page, 0.5)));
    const bool dark = InterfaceTheme::currentTheme() == QLatin1String("Gray");
    for (const auto &reader : m_bookViewControllers)
        if (reader->isViewLoaded())
            reader->view()->setBackgroundColor(
                dark ? m_style.darkReaderBackground : FlatUIKit::toQColor(background));
}
