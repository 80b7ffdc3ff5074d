/*
 * Shows short messages and wait spinners over a view. The dictionary entry points unpack their
 * values and call the typed methods, which hide the current display and then build a new one
 * through makeDisplay(). Only a spinner is kept in m_hud; hideCurrent() or the display's own
 * was-hidden call empties it. Named hints first pass a limit check that reads and writes the
 * settings row. m_alive lets a display outlive this service without calling into it.
 */
#include "app/CvUIProgressDisplay.h"

#include "guides/CvCoachTaskManager.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ProgressHud.h"

#include <QImage>

namespace {

const QString kLastDate = QStringLiteral("last_date");
const QString kPromptCount = QStringLiteral("prompt_count");

template <class T> const T *valueOf(const QVariant &v)
{
    // Compares the exact stored type and converts nothing, so even a related type gives null. The
    // answer points into v and lasts no longer than it.
    return v.metaType() == QMetaType::fromType<T>() ? static_cast<const T *>(v.constData()) : nullptr;
}

ui::View *viewOf(const QVariant &v)
{
    if (const auto *p = valueOf<ui::View *>(v))
        return *p;
    // get() takes no share of ownership; the variant in the caller's map keeps the view alive
    // during the call.
    if (const auto *p = valueOf<std::shared_ptr<ui::View>>(v))
        return p->get();
    return nullptr;
}

} // namespace

CvUIProgressDisplay::CvUIProgressDisplay(std::function<ui::View *()> window)
    : m_window(std::move(window))
    , m_alive(std::make_shared<CvUIProgressDisplay *>(this))
{
}

// The shared slot is nulled before hide(), so a was-hidden call that hide() triggers does not
// enter an object being destroyed.
CvUIProgressDisplay::~CvUIProgressDisplay()
{
    *m_alive = nullptr;
    if (m_hud)
        m_hud->hide(true);
}

bool CvUIProgressDisplay::passesPromptLimit(const QVariantMap &info)
{
    const QString name = info.value(QStringLiteral("prompt_name")).toString();
    const std::shared_ptr<CvSetting> setting = CvModelTool::sharedInstance()->getSetting();
    if (!setting)
        return true; // no store: nothing to limit against, and nothing to count in
    QVariantMap records = setting->lastpromptinfo();
    const QVariantMap record = records.value(name).toMap();
    const QDateTime last = record.value(kLastDate).toDateTime();
    const qint64 count = record.value(kPromptCount).toLongLong();
    const QDateTime now = fnd::Clock::now();
    // Example: with timeout0 = 60 and timeout1 = 600, count 2 and 90 seconds elapsed pass, and the
    // count becomes 3; after another 90 seconds timeout1 applies and the hint is refused. A
    // refusal leaves date and count as they were, so time is measured from the last hint that
    // passed.
    if (last.isValid() && count > 0) {
        const double elapsed = last.msecsTo(now) / 1000.0;
        const double timeout0 = info.value(QStringLiteral("prompt_timeout0")).toDouble();
        const double timeout1 = info.value(QStringLiteral("prompt_timeout1")).toDouble();
        if (timeout0 != 0 && count <= 2) {
            if (elapsed < timeout0)
                return false;
        } else if (timeout1 != 0 && count >= 3) {
            if (elapsed < timeout1)
                return false;
        }
    }
    records.insert(name, QVariantMap { { kLastDate, now }, { kPromptCount, count + 1 } });
    setting->setLastpromptinfo(records);
    return true;
}

void CvUIProgressDisplay::ShowHUD(const QVariantMap &info)
{
    CvCoachTaskManager &coach = CvCoachTaskManager::sharedInstance();
    if (info.contains(QStringLiteral("prompt_name")) && !coach.tempShowCoachMark()
        && !passesPromptLimit(info))
        return;
    if (coach.isPlaying())
        return;
    const QVariant imageValue = info.value(QStringLiteral("image"));
    ui::Image image;
    if (const auto *i = valueOf<ui::Image>(imageValue))
        image = *i;
    else if (const auto *q = valueOf<QImage>(imageValue))
        image = ui::Image(*q);
    const QVariant frame = info.value(QStringLiteral("frame"));
    showHUD(info.value(QStringLiteral("message")).toString(), info.value(QStringLiteral("detail")).toString(),
        image.isNull() ? nullptr : &image,
        frame.metaType() == QMetaType::fromType<QRectF>() ? frame.toRectF() : QRectF(),
        info.value(QStringLiteral("duration")).toFloat());
}

void CvUIProgressDisplay::WaitHUD(const QVariantMap &info)
{
    waitHUD(viewOf(info.value(QStringLiteral("view"))),
        info.value(QStringLiteral("userInteractionEnabled")).toBool(),
        info.value(QStringLiteral("text")).toString());
}

void CvUIProgressDisplay::StopWaitHUD()
{
    stopWaitHUD();
}

void CvUIProgressDisplay::hideCurrent()
{
    // The slot is emptied before hide(), so a was-hidden report arriving during the call no longer
    // matches it.
    if (auto hud = std::exchange(m_hud, nullptr))
        hud->hide(true);
}

std::shared_ptr<ui::ProgressHud> CvUIProgressDisplay::makeDisplay(ui::View *on)
{
    auto hud = ui::ProgressHud::showHUDAddedTo(on, true);
    if (!hud)
        return nullptr;
    // The handler may run after the service is gone: lock() fails once m_alive is released, and
    // the inner pointer is null while the destructor runs.
    std::weak_ptr<CvUIProgressDisplay *> alive = m_alive;
    hud->setWasHiddenHandler([alive](ui::ProgressHud &h) {
        if (auto self = alive.lock(); self && *self)
            (*self)->hudWasHidden(h);
    });
    return hud;
}

void CvUIProgressDisplay::showHUD(const QString &message, const QString &detail, const ui::Image *image,
    const QRectF &frame, double duration)
{
    // Comes before the window is looked up, so a running spinner goes away even when there is no
    // window for the message.
    hideCurrent();
    ui::View *window = m_window ? m_window() : nullptr;
    std::shared_ptr<ui::ProgressHud> hud = makeDisplay(window);
    if (!hud)
        return;
    hud->setFrame(frame);
    hud->setUserInteractionEnabled(false);
    std::shared_ptr<ui::View> custom;
    // A hint's picture is a one-colour symbol, drawn in the display's text colour; one that asks
    // for its own colours keeps them.
    if (image)
        custom = std::make_shared<ui::ImageView>(
            image->renderingMode() == ui::Image::RenderingMode::AlwaysOriginal
                ? *image
                : image->imageWithRenderingMode(ui::Image::RenderingMode::AlwaysTemplate));
    else
        custom = std::make_shared<ui::View>();
    hud->setCustomView(custom);
    hud->setMode(ui::ProgressHud::Mode::CustomView);
    hud->setLabelText(message);
    if (!detail.isEmpty())
        hud->setDetailsLabelText(detail);
    // The display keeps itself on screen through its superview; it is not current.
    hud->hide(true, duration);
}

void CvUIProgressDisplay::waitHUD(ui::View *view, bool userInteractionEnabled, const QString &text)
{
    // Checked before hideCurrent(), so a disabled call leaves a spinner that is already showing
    // alone.
    if (m_disableWait)
        return;
    hideCurrent();
    m_hud = makeDisplay(view);
    if (!m_hud)
        return;
    m_hud->setLabelText(text);
    m_hud->setUserInteractionEnabled(userInteractionEnabled);
}

void CvUIProgressDisplay::stopWaitHUD()
{
    hideCurrent();
}

// Compares identity because messages report here too, and a late report from a replaced spinner
// must not drop its successor.
void CvUIProgressDisplay::hudWasHidden(ui::ProgressHud &hud)
{
    // The display already left its superview; forget it when it is still the current one.
    if (m_hud.get() == &hud)
        m_hud.reset();
}
