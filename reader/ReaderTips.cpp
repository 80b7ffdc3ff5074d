// The sheets, their pictures and the wait for an idle moment (see the header).
#include "reader/ReaderTips.h"
#include "reader/ReaderTipsStyle.h"

#include "base/AppServices.h"
#include "base/views/CoachingCounters.h"
#include "base/views/TipSheet.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ViewController.h"

namespace {

const ReaderTipsStyle kStyle;

// A show operation waits for this long without a touch, asking again at this interval.
constexpr double kIdleSeconds = 2.0;
constexpr int kRetryMs = 1000;

// One sheet ready to show: the name it is counted under and the content makeTipSheet builds it
// from.
struct ReaderSheet
{
    const char *coachMark;
    TipSheet sheet;
};

// A picture centred across the sheet, its caption ending `gap` points above its top edge.
TipSheetPicture picture(const char *resource, qreal y, qreal width, qreal height, const char *caption,
    qreal gap, qreal captionHeight, bool manyLines)
{
    return { resource, QRectF(-1, y, width, height), caption, gap, captionHeight, manyLines ? 0 : 1 };
}

ReaderSheet sheetWith(const char *coachMark, const char *titleKey, QList<TipSheetPicture> pictures)
{
    return { coachMark,
        { kStyle.sheetSize, titleKey, std::move(pictures), kStyle.pictureBorderWidth,
            kStyle.captionFontSize } };
}

const ReaderSheet &sheetOf(ReaderTips::Sheet kind)
{
    // The first call builds all three sheets, whichever kind it asks for, and later calls reuse
    // them. The references handed out therefore stay valid after the call returns.
    static const ReaderSheet pdf
        = sheetWith("showPDFHighlightCoachMark", QT_TRANSLATE_NOOP("Localizable", "HighlightTipsPDF"),
            { picture("Vellorance", 100, 384, 163, QT_TRANSLATE_NOOP("Localizable", "DraggingHighlight"), 40,
                  20, false),
                picture("Vellorance3", 400, 383, 134, QT_TRANSLATE_NOOP("Localizable", "HoldHighlight"), 40,
                    20, false) });
    static const ReaderSheet epub
        = sheetWith("showEPUBHighlightCoachMark", QT_TRANSLATE_NOOP("Localizable", "HighlightTipsEPUB"),
            { picture("Vellorance3", 200, 384, 134, QT_TRANSLATE_NOOP("Localizable", "MenuHighlight"), 60, 40,
                true) });
    static const ReaderSheet noteService
        = sheetWith("showEvernoteCoachMark", QT_TRANSLATE_NOOP("Localizable", "HighlightTipsEvernote"),
            { picture("Vellorance4", 100, 286, 264, QT_TRANSLATE_NOOP("Localizable", "BindToEvernote"), 40,
                  40, true),
                picture("Vellorance5", 420, 288, 162, QT_TRANSLATE_NOOP("Localizable", "SyncToEvernote"), 40,
                    40, true) });
    switch (kind) {
    case ReaderTips::Sheet::EpubHighlight:
        return epub;
    case ReaderTips::Sheet::NoteService:
        return noteService;
    // PdfHighlight leaves the switch for the final return, which gives a value outside the enum
    // the PDF sheet too.
    case ReaderTips::Sheet::PdfHighlight:
        break;
    }
    return pdf;
}

// The user is busy: touched the window less than kIdleSeconds ago.
bool userBusy()
{
    // Without app services there is no touch time to ask for, so the user counts as idle and the
    // sheet is not held back. A touch 1.9 s ago is busy, one exactly 2 s ago is not.
    const AppServices *services = AppServices::current();
    return services && services->timerIntervalFromLastTouch() < kIdleSeconds;
}

} // namespace

ReaderTips::ReaderTips(Reader reader)
    : m_reader(std::move(reader))
{
}

ReaderTips::~ReaderTips()
{
    // A waiting call holds a bare `this`, so it has to be cancelled before the object goes.
    cancelWaiting();
}

QByteArray ReaderTips::coachMarkName(Sheet sheet)
{
    return QByteArray(sheetOf(sheet).coachMark);
}

void ReaderTips::showWhenIdle(Sheet sheet)
{
    // Both conditions are tested afresh on every try. With the last touch 0.5 s ago, the tries at
    // 0.5 s and 1.5 s find the user busy and the one at 2.5 s shows the sheet, unless a new touch
    // or a render delays it further.
    if (userBusy() || m_reader.drawsIntoPdf()) {
        // The coach-mark name is part of the key, so waits for different sheets stay separate
        // calls.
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
    const ReaderSheet &sheet = sheetOf(kind);
    CoachingCounters::coachMarkShown(QLatin1String(sheet.coachMark));
    // The Close handler tests this weak pointer before it touches `this`: m_alive dies with the
    // tips, and lock() then gives null.
    const std::weak_ptr<int> alive = m_alive;
    auto navigation = makeTipSheet(sheet.sheet, [this, alive] {
        if (alive.lock())
            dismissModalViewController();
    });
    if (ui::ViewController *root = m_reader.presenter())
        root->presentViewController(navigation, true);
}

void ReaderTips::dismissModalViewController()
{
    // The presenter is asked for again, not remembered from show. When there is none, nothing is
    // dismissed and sheetClosed is not called.
    ui::ViewController *root = m_reader.presenter();
    if (!root)
        return;
    // The dismissal may finish after the tips are gone, so its completion needs its own check
    // before it reaches m_reader.
    const std::weak_ptr<int> alive = m_alive;
    root->dismissViewController(true, [this, alive] {
        if (alive.lock())
            m_reader.sheetClosed();
    });
}
