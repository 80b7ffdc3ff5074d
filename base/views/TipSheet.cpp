// The tip sheet's views (see the header).
#include "base/views/TipSheet.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FlatUIKit.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

#include <QFile>

namespace {

constexpr ui::AutoresizingMask kFloating = ui::AutoresizingFlexibleLeftMargin
    | ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin
    | ui::AutoresizingFlexibleBottomMargin;

void fillSheet(ui::View &content, const TipSheet &sheet)
{
    content.setFrame(QRectF(QPointF(), sheet.size));
    content.setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    for (const TipSheetPicture &tip : sheet.pictures) {
        QRectF frame = tip.frame;
        if (frame.x() < 0)
            frame.moveLeft((sheet.size.width() - frame.width()) * 0.5);
        auto picture = std::make_shared<ui::ImageView>(frame);
        QFile file(QStringLiteral(":/tips/%1.gif").arg(QLatin1String(tip.resource)));
        picture->setAnimatedImageData(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        picture->layer()->setBorderWidth(sheet.pictureBorderWidth);
        picture->setAutoresizingMask(kFloating);
        content.addSubview(picture);
        if (!tip.caption)
            continue;
        auto caption = std::make_shared<ui::Label>();
        caption->setFrame(QRectF(frame.x(), frame.y() - tip.captionGap, frame.width(), tip.captionHeight));
        caption->setText(localized(tip.caption));
        caption->setFont(ui::Font::systemFont(sheet.captionFontSize));
        caption->setBackgroundColor(Qt::transparent);
        caption->setNumberOfLines(tip.captionLines);
        caption->setAutoresizingMask(kFloating);
        content.addSubview(caption);
    }
}

} // namespace

std::shared_ptr<ui::NavigationController> makeTipSheet(const TipSheet &sheet, std::function<void()> close)
{
    auto content = std::make_shared<ui::ViewController>();
    auto navigation = std::make_shared<ui::NavigationController>(content);
    // The navigation controller takes the sheet's size before the pictures come: it lays its
    // content out when its view loads, and pictures in a view squeezed to nothing on the way
    // would lose their places. Its bar lies over the content, which keeps the whole size.
    navigation->view()->setFrame(QRectF(QPointF(), sheet.size));
    fillSheet(*content->view(), sheet);
    ui::NavigationBar *bar = navigation->navigationBar();
    const QColor tint = toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
    ui::NavigationBarStyle style = bar->style();
    style.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
    style.title = tint;
    bar->setStyle(style);
    bar->setTintColor(tint);
    content->navigationItem()->setTitle(localized(sheet.titleKey));
    content->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Plain, [close = std::move(close)](ui::BarButtonItem &) { close(); }));
    // Desktop windows report the tablet idiom: a form sheet of the content's size.
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    navigation->setPreferredContentSize(sheet.size);
    return navigation;
}
