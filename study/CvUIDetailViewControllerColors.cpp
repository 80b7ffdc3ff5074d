// The reader pane's colours from the theme: its view, the tool bar and the readers' views, applied
// with every layout; the page slider and the search field, applied when the view loads and on
// every theme change.
#include "study/CvUIDetailViewController.h"

#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/FlatUIKit.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/TextField.h"
#include "reader/BookViewController.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIToolBar.h"
#include "study/CvUIView.h"

// The pane's view takes the page colour while the bars are hidden, the background colour while
// they show; the tool bar is the two half and half; the reader is black under the dark theme.
void CvUIDetailViewController::applyColors()
{
    if (!isViewLoaded())
        return;
    const RgbaColor background = InterfaceTheme::defaultBackgroundColor();
    const RgbaColor page = InterfaceTheme::defaultBookPageColor();
    view()->setBackgroundColor(toQColor(m_barsShown ? background : page));
    m_toolBar->setBackgroundColor(toQColor(RgbaColor::mix(background, page, 0.5)));
    const bool dark = InterfaceTheme::currentTheme() == QLatin1String("Gray");
    for (const auto &reader : m_bookViewControllers)
        if (reader->isViewLoaded())
            reader->view()->setBackgroundColor(dark ? m_style.darkReaderBackground : toQColor(background));
}

// The slider in the tint: a rounded square thumb, larger while dragged; the track before the thumb
// in the tint, the track beyond it the tint faded towards the page colour. The search field lies
// on the notebook colour.
void CvUIDetailViewController::applySliderColors()
{
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    const QColor darkTint = toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
    const QColor page = toQColor(InterfaceTheme::defaultBookPageColor());
    ui::Slider &slider = *m_toolBar->slider();
    slider.setThumbImage(FlatUIKit::imageWithColor(tint, m_style.sliderThumbRadius), ui::ControlStateNormal);
    slider.setThumbImage(
        FlatUIKit::imageWithColor(tint, m_style.sliderPressedThumbRadius), ui::ControlStateHighlighted);
    slider.setMinimumTrackImage(
        FlatUIKit::imageWithColor(darkTint, m_style.sliderTrackSize), ui::ControlStateNormal);
    slider.setMaximumTrackImage(
        FlatUIKit::imageWithColor(
            FlatUIKit::mix(darkTint, page, m_style.sliderMaximumTrackTintShare), m_style.sliderTrackSize),
        ui::ControlStateNormal);
    // The book search bar: the header's colour behind a field of the notebook's.
    ui::SearchBar &bar = *m_skUIView->fSearchBar();
    bar.setBackgroundImage(
        FlatUIKit::imageWithColor(toQColor(InterfaceTheme::defaultBookHeaderColor()), QSizeF(1, 1)));
    bar.setSearchFieldBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
}
