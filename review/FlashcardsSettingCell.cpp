/*
 * Gives a table row one area that its text label and its image view share, so a row is meant to
 * fill just one of them.
 */
#include "review/FlashcardsSettingCell.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"

const QString FlashcardsSettingCell::kReuseIdentifier = QStringLiteral("FlashcardsSettingCell");

FlashcardsSettingCell::FlashcardsSettingCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    textLabel()->setFont(ui::Font::systemFont(kFontSize));
    textLabel()->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    textLabel()->setBackgroundColor(Qt::transparent);
}

void FlashcardsSettingCell::setShrinksText(bool shrinks)
{
    textLabel()->setAdjustsFontSizeToFitWidth(shrinks);
    textLabel()->setMinimumScaleFactor(shrinks ? kMinimumScale : 0);
}

void FlashcardsSettingCell::layoutSubviews()
{
    // The base class lays out first; otherwise its own placing of the label and picture could
    // replace the frames set below.
    ui::TableViewCell::layoutSubviews();
    const QRectF box = contentView()->bounds();
    // In a box of 200 by 30 the text gets 190 by 26, which leaves 8 points free on the right; the
    // picture is 24 high.
    textLabel()->setFrame(QRectF(2, 2, box.width() - 10, box.height() - 4));
    imageView()->setFrame(QRectF(2, 3, box.width() - 10, box.height() - 6));
}
