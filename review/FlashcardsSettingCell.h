#pragma once
// A row of the flashcard filter list: clear, its text in the theme's text colour at 14 points
// inset 2 points from the left and top, or a picture (a highlight colour) in the same place.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

class FlashcardsSettingCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "FlashcardsSettingCell"
    static constexpr qreal kFontSize = 14;
    static constexpr qreal kMinimumScale = 0.8;

    FlashcardsSettingCell();
    // Text rows that shrink to fit (the hashtags and "Q & A"; book titles do not).
    void setShrinksText(bool shrinks);
    void layoutSubviews() override;
};
