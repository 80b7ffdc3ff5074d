// The sheets, their pictures and the wait for an idle moment (see the header).
#include "reader/ReaderTips.h"
#include "reader/ReaderTipsStyle.h"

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
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

#include <QCoreApplication>
#include <QFile>

namespace {

const ReaderTipsStyle kStyle;

// A show operation waits for this long without a touch, asking again at this interval.
constexpr double kIdleSeconds = 2.0;
constexpr int kRetryMs = 1000;
constexpr ui::AutoresizingMask kFloating = ui::AutoresizingFlexibleLeftMargin
    | ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin
    | ui::AutoresizingFlexibleBottomMargin;

struct TipPicture
{
    const char *resource;
    qreal y, width, height;
    const char *caption;
    // The caption ends this far above the picture's top edge (its own top is gap points above).
    qreal captionGap, captionHeight;
    bool manyLines;
};

struct TipSheet
{
    const char *coachMark;
    const char *titleKey;
    QList<TipPicture> pictures;
};

const TipSheet &pdfSheet()
{
    static const TipSheet sheet { "showPDFHighlightCoachMark",
        QT_TRANSLATE_NOOP("Localizable", "HighlightTipsPDF"),
        { { "Vellorance", 100, 384, 163, QT_TRANSLATE_NOOP("Localizable", "DraggingHighlight"), 40, 20,
              false },
            { "Vellorance3", 400, 383, 134, QT_TRANSLATE_NOOP("Localizable", "HoldHighlight"), 40, 20,
                false } } };
    return sheet;
}

const TipSheet &epubSheet()
{
    static const TipSheet sheet {
        "showEPUBHighlightCoachMark", QT_TRANSLATE_NOOP("Localizable", "HighlightTipsEPUB"),
        { { "Vellorance3", 200, 384, 134, QT_TRANSLATE_NOOP("Localizable", "MenuHighlight"), 60, 40, true } }
    };
    return sheet;
}

const TipSheet &noteServiceSheet()
{
    static const TipSheet sheet { "showEvernoteCoachMark",
        QT_TRANSLATE_NOOP("Localizable", "HighlightTipsEvernote"),
        { { "Vellorance4", 100, 286, 264, QT_TRANSLATE_NOOP("Localizable", "BindToEvernote"), 40, 40, true },
            { "Vellorance5", 420, 288, 162, QT_TRANSLATE_NOOP("Localizable", "SyncToEvernote"), 40, 40,
                true } } };
    return sheet;
}

const TipSheet &sheetOf(ReaderTips::Sheet kind)
{
    switch (kind) {
    case ReaderTips::Sheet::EpubHighlight:
        return epubSheet();
    case ReaderTips::Sheet::NoteService:
        return noteServiceSheet();
    case ReaderTips::Sheet::PdfHighlight:
        break;
    }
    return pdfSheet();
}

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

QByteArray tipGif(const char *name)
{
    QFile file(QStringLiteral(":/tips/%1.gif").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user is busy: touched the window less than kIdleSeconds ago.
bool userBusy()
{
    const AppServices *services = AppServices::current();
    return services && services->timerIntervalFromLastTouch() < kIdleSeconds;
}

// The sheet's view: the theme's page colour, each picture with its caption above it.
void fillSheet(ui::View *view, const TipSheet &sheet, const ReaderTipsStyle &style)
{
    view->setFrame(QRectF(QPointF(), style.sheetSize));
    view->setBackgroundColor(FlatUIKit::toQColor(InterfaceTheme::defaultBookPageColor()));
    for (const TipPicture &tip : sheet.pictures) {
        const QRectF frame((style.sheetSize.width() - tip.width) / 2, tip.y, tip.width, tip.height);
        auto picture = std::make_shared<ui::ImageView>(frame);
        picture->setAnimatedImageData(tipGif(tip.resource));
        picture->layer()->setBorderWidth(style.pictureBorderWidth);
        picture->setAutoresizingMask(kFloating);
        auto caption = std::make_shared<ui::Label>();
        caption->setFrame(QRectF(frame.x(), tip.y - tip.captionGap, tip.width, tip.captionHeight));
        caption->setText(localized(tip.caption));
        caption->setFont(ui::Font::systemFont(style.captionFontSize));
        caption->setBackgroundColor(Qt::transparent);
        caption->setAutoresizingMask(kFloating);
        caption->setNumberOfLines(tip.manyLines ? 0 : 1);
        view->addSubview(picture);
        view->addSubview(caption);
    }
}

} // namespace

ReaderTips::ReaderTips(Reader reader)
    : m_reader(std::move(reader))
{
}

ReaderTips::~ReaderTips()
{
    cancelWaiting();
}

QByteArray ReaderTips::coachMarkName(Sheet sheet)
{
    return QByteArray(sheetOf(sheet).coachMark);
}

void ReaderTips::showWhenIdle(Sheet sheet)
{
    if (userBusy() || m_reader.drawsIntoPdf()) {
        fnd::DelayedCalls::perform(static_cast<const void *>(this), coachMarkName(sheet), {}, kRetryMs,
            [this, sheet] { showWhenIdle(sheet); });
        return;
    }
    show(sheet);
}

void ReaderTips::cancelWaiting()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void ReaderTips::show(Sheet kind)
{
    const TipSheet &sheet = sheetOf(kind);
    CoachingCounters::coachMarkShown(QLatin1String(sheet.coachMark));
    auto content = std::make_shared<ui::ViewController>();
    auto navigation = std::make_shared<ui::NavigationController>(content);
    // The navigation controller takes the sheet's size before the pictures come: it lays its
    // content out when its view loads, and pictures in a view squeezed to nothing on the way
    // would lose their places. Its bar lies over the content, which keeps the whole size.
    navigation->view()->setFrame(QRectF(QPointF(), kStyle.sheetSize));
    fillSheet(content->view(), sheet, kStyle);
    ui::NavigationBar *bar = navigation->navigationBar();
    const QColor tint = FlatUIKit::toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
    ui::NavigationBarStyle style = bar->style();
    style.background = FlatUIKit::toQColor(InterfaceTheme::defaultBookHeaderColor());
    style.title = tint;
    bar->setStyle(style);
    bar->setTintColor(tint);
    content->navigationItem()->setTitle(localized(sheet.titleKey));
    const std::weak_ptr<int> alive = m_alive;
    content->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        localized("Close"), ui::BarButtonItem::Style::Plain, [this, alive](ui::BarButtonItem &) {
            if (alive.lock())
                dismissModalViewController();
        }));
    // Desktop windows report the tablet idiom: a form sheet of the content's size.
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    navigation->setPreferredContentSize(kStyle.sheetSize);
    if (ui::ViewController *root = m_reader.presenter())
        root->presentViewController(navigation, true);
}

void ReaderTips::dismissModalViewController()
{
    ui::ViewController *root = m_reader.presenter();
    if (!root)
        return;
    const std::weak_ptr<int> alive = m_alive;
    root->dismissViewController(true, [this, alive] {
        if (alive.lock())
            m_reader.sheetClosed();
    });
}
