// The pane's three tip screens (pasting a copied passage into the map, the outline, the map), each
// a picture sheet in a navigation bar with a Close button, presented over the window by its root
// view controller and counted by the coaching counters.
#include "notebook/NoteSearchViewController.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/views/CoachingCounters.h"
#include "base/views/FlatUIKit.h"
#include "platform/foundation/DelayedCalls.h"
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
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// The outline and map screens wait until the window was left alone this long, asking again at
// this interval.
constexpr double kQuietSeconds = 2.0;
constexpr int kRetryMs = 1000;
constexpr ui::AutoresizingMask kFloating = ui::AutoresizingFlexibleLeftMargin
    | ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin
    | ui::AutoresizingFlexibleBottomMargin;

struct TipPicture
{
    const char *resource;
    QRectF frame; // x < 0: centred across the content
    const char *caption; // null: none
    qreal captionGap, captionHeight; // the caption's top lies captionGap above the picture's
};

struct TipSheet
{
    const char *coachMark;
    QSizeF size;
    const char *titleKey;
    QList<TipPicture> pictures;
};

const TipSheet &screenOf(NoteSearchViewController::TipScreen kind)
{
    static const TipSheet paste { "showPasteCoachMark", QSizeF(500, 600),
        QT_TRANSLATE_NOOP("Localizable", "PasteTips"),
        { { "CopyDemo", QRectF(-1, 120, 384, 230), QT_TRANSLATE_NOOP("Localizable", "CopyToPasteboard"), 70,
              60 },
            { "BookLink", QRectF(-1, 400, 383, 150), QT_TRANSLATE_NOOP("Localizable", "PasteToMindMap"), 40,
                40 } } };
    static const TipSheet outline { "showOutlineCoachMark", QSizeF(480, 740),
        QT_TRANSLATE_NOOP("Localizable", "MindMapTips"),
        { { "Outline", QRectF(0, 50, 480, 640), nullptr, 0, 0 } } };
    static const TipSheet mindMap { "showMindMapCoachMark", QSizeF(480, 740),
        QT_TRANSLATE_NOOP("Localizable", "MindMapTips"),
        { { "MindMap", QRectF(0, 50, 480, 640), nullptr, 0, 0 } } };
    switch (kind) {
    case NoteSearchViewController::TipScreen::Outline:
        return outline;
    case NoteSearchViewController::TipScreen::MindMap:
        return mindMap;
    case NoteSearchViewController::TipScreen::Paste:
        break;
    }
    return paste;
}

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

// The window was touched less than kQuietSeconds ago. Without the shell's services there is no
// window to wait for.
bool windowBusy()
{
    const AppServices *services = AppServices::current();
    return services && services->timerIntervalFromLastTouch() < kQuietSeconds;
}

void fillScreen(ui::View &content, const TipSheet &screen)
{
    content.setFrame(QRectF(QPointF(), screen.size));
    content.setBackgroundColor(FlatUIKit::toQColor(InterfaceTheme::defaultBookPageColor()));
    for (const TipPicture &tip : screen.pictures) {
        QRectF frame = tip.frame;
        if (frame.x() < 0)
            frame.moveLeft((screen.size.width() - frame.width()) * 0.5);
        auto picture = std::make_shared<ui::ImageView>(frame);
        QFile file(QStringLiteral(":/tips/%1.gif").arg(QLatin1String(tip.resource)));
        picture->setAnimatedImageData(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        picture->layer()->setBorderWidth(1);
        picture->setAutoresizingMask(kFloating);
        content.addSubview(picture);
        if (!tip.caption)
            continue;
        auto caption = std::make_shared<ui::Label>();
        caption->setFrame(QRectF(frame.x(), frame.y() - tip.captionGap, frame.width(), tip.captionHeight));
        caption->setText(localized(tip.caption));
        caption->setFont(ui::Font::systemFont(16));
        caption->setBackgroundColor(Qt::transparent);
        caption->setNumberOfLines(0);
        caption->setAutoresizingMask(kFloating);
        content.addSubview(caption);
    }
}

} // namespace

void NoteSearchViewController::showPasteCoachMark()
{
    showTipScreen(TipScreen::Paste);
}

void NoteSearchViewController::showOutlineCoachMark()
{
    showTipScreenWhenQuiet(TipScreen::Outline);
}

void NoteSearchViewController::showMindMapCoachMark()
{
    showTipScreenWhenQuiet(TipScreen::MindMap);
}

QString NoteSearchViewController::tipScreenCoachMark(TipScreen kind)
{
    return QLatin1String(screenOf(kind).coachMark);
}

void NoteSearchViewController::showTipScreenWhenQuiet(TipScreen kind)
{
    if (windowBusy()) {
        // The pane owns the retry: it goes with the pane.
        fnd::DelayedCalls::perform(static_cast<const void *>(this), screenOf(kind).coachMark, {}, kRetryMs,
            [this, kind] { showTipScreenWhenQuiet(kind); });
        return;
    }
    showTipScreen(kind);
}

void NoteSearchViewController::showTipScreen(TipScreen kind)
{
    const TipSheet &screen = screenOf(kind);
    CoachingCounters::coachMarkShown(QLatin1String(screen.coachMark));
    auto content = std::make_shared<ui::ViewController>();
    auto navigation = std::make_shared<ui::NavigationController>(content);
    // The navigation controller takes the screen's size before the pictures come, so laying its
    // content out on load never squeezes them out of place.
    navigation->view()->setFrame(QRectF(QPointF(), screen.size));
    fillScreen(*content->view(), screen);
    ui::NavigationBar *bar = navigation->navigationBar();
    const QColor tint = FlatUIKit::toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
    ui::NavigationBarStyle style = bar->style();
    style.background = FlatUIKit::toQColor(InterfaceTheme::defaultBookHeaderColor());
    style.title = tint;
    bar->setStyle(style);
    bar->setTintColor(tint);
    content->navigationItem()->setTitle(localized(screen.titleKey));
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    content->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        localized("Close"), ui::BarButtonItem::Style::Plain, [this, weakSelf](ui::BarButtonItem &) {
            if (weakSelf.lock())
                dismissModalViewController();
        }));
    // Desktop windows report the tablet idiom: a form sheet of the content's size.
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    navigation->setPreferredContentSize(screen.size);
    if (ui::ViewController *root = rootViewController())
        root->presentViewController(navigation, true);
}

void NoteSearchViewController::dismissModalViewController()
{
    if (ui::ViewController *root = rootViewController())
        root->dismissViewController(true);
}

ui::ViewController *NoteSearchViewController::rootViewController()
{
    const ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    return window ? window->rootViewController() : nullptr;
}
