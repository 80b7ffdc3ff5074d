/*
 * Loads a comment's page into a web view under a tool bar, or has the shared render pool draw it
 * into a picture. setStartInfo picks the path from the keys it is given: the viewer path builds
 * its views once and then follows the web view's delegate calls, while the render path runs
 * startRender, finishRender and answerRender in that order. The destructor calls answerRender too,
 * which works because that method empties the members it answers from. m_loadingHome and m_isHome
 * tell the start page's load from later ones and so decide whether Back is enabled.
 */
#include "notes/comments/RichViewController.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/RichNotePage.h"
#include "notes/comments/RichRenderHandoff.h"
#include "platform/foundation/ConditionLock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/web/WebRenderPool.h"
#include "platform/web/WebView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QUrl>

namespace {

const QString kHtml = QStringLiteral("html");
const QString kResPath = QStringLiteral("respath");
const QString kLock = QStringLiteral("lock");
const QString kOutputSize = QStringLiteral("outputSize");
const QString kRetImage = QStringLiteral("retImageDic");
const QByteArray kRefreshAction = QByteArrayLiteral("refreshButton");

// Falls back to 1 without services or for a scale that is not positive, so the pixel sizes
// multiplied by it cannot turn to zero or negative through the scale.
double screenScale()
{
    const AppServices *services = AppServices::current();
    const double scale = services ? services->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

} // namespace

RichViewController::RichViewController() = default;

RichViewController::~RichViewController()
{
    // The delayed refreshButton call captures this, so it has to be cancelled before the members
    // go.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The web view is held through a shared pointer and may outlive the controller; cleared, its
    // delegate pointer cannot lead back here.
    if (m_webView)
        m_webView->setDelegate(nullptr);
    // A poster must never wait out its deadline for a controller that is gone.
    answerRender(QImage());
}

bool RichViewController::isRender(const QVariantMap &info)
{
    return info.contains(kLock) || info.contains(kOutputSize);
}

void RichViewController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 768, 600));
    root->setBackgroundColor(Qt::white);
    setView(root);
}

QSizeF RichViewController::webViewSize()
{
    // The 768 by 600 view from loadView gives 768 by 550. A view lower than the tool bar gives
    // height 0 instead of a negative one.
    const QSizeF size = view()->bounds().size();
    return { size.width(), qMax<qreal>(0, size.height() - kToolBarHeight) };
}

// ---- Viewer ----------------------------------------------------------------------------------------

void RichViewController::buildViewer()
{
    // Runs for each start of the viewer, also when Back reloads the start page, so the views are
    // made the first time only.
    if (m_webView)
        return;
    ui::View *root = view();
    const qreal width = root->bounds().width();
    m_toolBarView = std::make_shared<ui::View>(QRectF(0, 0, width, kToolBarHeight));
    m_toolBarView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(m_toolBarView);

    m_webView = std::make_shared<ui::WebView>(QRectF(QPointF(0, kToolBarHeight), webViewSize()));
    m_webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_webView->setScalesPageToFit(true);
    m_webView->setGroundColor(Qt::transparent);
    m_webView->setDelegate(this);
    root->addSubview(m_webView);

    auto button = [&](const QRectF &frame, ui::AutoresizingMask mask, std::function<void()> action) {
        auto b = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        b->setFrame(frame);
        b->setAutoresizingMask(mask);
        b->addTarget([action = std::move(action)](ui::Control &, ui::Event *) { action(); },
            ui::ControlEventTouchUpInside);
        m_toolBarView->addSubview(b);
        return b;
    };
    m_backBtn = button(QRectF(15, 5, 40, 40), ui::AutoresizingFlexibleRightMargin, [this] { goBack(); });
    m_forwBtn = button(QRectF(67, 5, 40, 40), ui::AutoresizingFlexibleRightMargin, [this] { goFoward(); });
    // Starting at width - 72 puts the 72 point wide button against the right edge, and the
    // flexible left margin keeps it there when the bar widens.
    m_closeBtn
        = button(QRectF(width - 72, 5, 72, 40), ui::AutoresizingFlexibleLeftMargin, [this] { close(); });
    m_closeBtn->setTitle(QCoreApplication::translate("Localizable", "Close"), ui::ControlStateNormal);
    // Pictures and colours are set in viewWillAppear, which returns early while there is no web
    // view. An appearance before this point has therefore styled nothing, and the call makes up
    // for it.
    viewWillAppear(false);
}

void RichViewController::viewWillAppear(bool)
{
    if (!m_webView)
        return;
    setSimpleImageForDarkBackground(*m_backBtn, QStringLiteral("back50"));
    setSimpleImageForDarkBackground(*m_forwBtn, QStringLiteral("forward50"));
    const RgbaColor tint = InterfaceTheme::defaultTintColorForDarkBackground();
    m_closeBtn->setTitleColor(toQColor(tint), ui::ControlStateNormal);
    m_closeBtn->setTitleColor(
        toQColor(RgbaColor::mix(tint, RgbaColor::white(), 0.3)), ui::ControlStateHighlighted);
    m_toolBarView->setBackgroundColor(toQColor(InterfaceTheme::defaultBookHeaderColor()));
}

void RichViewController::setStartInfo(const QVariantMap &info)
{
    m_startInfo = info;
    if (isRender(info)) {
        // A second start must not replace the lock and hand-off of the poster still waiting for
        // the first.
        if (m_rendering)
            return; // renders once
        m_lock = info.value(kLock).value<std::shared_ptr<fnd::ConditionLock>>();
        m_handoff = info.value(kRetImage).value<std::shared_ptr<RichRenderHandoff>>();
        startRender();
        return;
    }
    buildViewer();
    // Marks the start page's load as under way, so that webViewDidStartLoad leaves m_isHome true.
    // The end of the load, good or failed, sets it back to 0.
    m_loadingHome = 1;
    m_isHome = true;
    m_backBtn->setEnabled(false);
    m_forwBtn->setEnabled(false);
    const QString page = info.value(kHtml).toString();
    const QString respath = info.value(kResPath).toString();
    m_webView->loadRestrictedHtml(page, RichNotePage::baseFile(respath), RichNotePage::restriction(page));
}

void RichViewController::refreshButton()
{
    if (!m_webView)
        return;
    // Away from the start page Back stays enabled even with an empty history, since goBack can
    // still reload the start page.
    m_backBtn->setEnabled(m_webView->canGoBack() || !m_isHome);
    m_forwBtn->setEnabled(m_webView->canGoForward());
}

void RichViewController::goBack()
{
    if (!m_webView)
        return;
    if (m_webView->canGoBack()) {
        m_webView->goBack();
    } else {
        // Goes through setStartInfo because that also sets m_isHome again, so the refreshButton
        // below sees the start page. The argument is the member itself, and assigning it to itself
        // changes nothing.
        setStartInfo(m_startInfo);
        m_backBtn->setEnabled(false);
    }
    refreshButton();
}

void RichViewController::goFoward()
{
    if (!m_webView)
        return;
    if (m_webView->canGoForward())
        m_webView->goForward();
    refreshButton();
}

void RichViewController::close()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kCloseRichView, static_cast<const void *>(this));
}

// Answers false only for a clicked link whose scheme is not corvane: a clicked https link is
// stopped, while the same address loaded by the page itself goes through.
bool RichViewController::webViewShouldStartLoad(ui::WebView *, const QUrl &url, ui::WebNavigationType type)
{
    // The comment's own links open nothing here; the page's loads (its own site) go on.
    return type != ui::WebNavigationType::LinkClicked || url.scheme() == QLatin1String("corvane");
}

void RichViewController::webViewDidStartLoad(ui::WebView *)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD, static_cast<const void *>(this),
        { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(view()) } });
    // No start page load is under way, so this load leads away from it. While m_loadingHome is 1
    // the flag stays as setStartInfo left it.
    if (m_loadingHome == 0)
        m_isHome = false;
    // The history is read 200 ms after the load began, not at once; refreshButton then sets both
    // buttons from what the web view reports.
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kRefreshAction, {}, kRefreshButtonMs, [this] { refreshButton(); });
}

void RichViewController::webViewDidFinishLoad(ui::WebView *)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    m_loadingHome = 0;
}

// A failure has to end the start page's phase as well. If m_loadingHome stayed 1, later loads
// would still count as the start page and m_isHome would remain true.
void RichViewController::webViewDidFailLoad(ui::WebView *, const QString &)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    m_loadingHome = 0;
}

// ---- Render ----------------------------------------------------------------------------------------

void RichViewController::startRender()
{
    // Not set back when the render ends, which is what limits a controller to one render.
    m_rendering = true;
    // The wait display shows over the render's own view while the page loads and draws; every end
    // of the render (a picture, none, the controller dropped) takes it away again, or it would
    // stay current in the root's display slot after the view is gone.
    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD, static_cast<const void *>(this),
        { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(view()) } });
    m_waitShown = true;
    const QString page = m_startInfo.value(kHtml).toString();
    ui::WebRenderRequest request
        = RichNotePage::renderRequest(page, m_startInfo.value(kResPath).toString(), webViewSize());
    request.scale = screenScale();
    request.transparent = true;
    // The pool answers once, at the latest at the request's cap; the answer keeps the controller
    // alive until then (nobody else holds a render controller).
    std::shared_ptr<ui::ViewController> self = weak_from_this().lock();
    // self is empty for a controller held outside a shared pointer. Then only this weak pointer
    // tells the callback that the controller is gone, so it is tested before a member is touched.
    const std::weak_ptr<bool> alive = m_alive;
    ui::WebRenderPool::shared().renderPicture(request, [this, self, alive](const QImage &picture) {
        if (alive.lock())
            finishRender(picture);
    });
}

// Turns the output size into pixels, cutting off fractions: 300 by 200 at scale 2 gives a box of
// 600 by 400. A null page is passed on as a null picture, so the poster is woken after a failed
// render too.
void RichViewController::finishRender(const QImage &page)
{
    const QSizeF output = m_startInfo.value(kOutputSize).toSizeF();
    const double scale = screenScale();
    const QSize pixels(int(output.width() * scale), int(output.height() * scale));
    const QImage picture = page.isNull() ? QImage() : fitIntoBox(page, pixels);
    if (!picture.isNull())
        qDebug().noquote() << "html image size:" << picture.size();
    answerRender(picture);
    if (isViewLoaded())
        view()->removeFromSuperview();
}

// Each member is emptied as it is read, so the destructor's call after a finished render finds
// nothing left to answer. The hand-off signals its own lock in deliver; the lock from the start
// information is signalled separately, which also wakes a poster that sent no hand-off.
void RichViewController::answerRender(const QImage &picture)
{
    if (auto handoff = std::exchange(m_handoff, nullptr))
        handoff->deliver(picture);
    if (auto lock = std::exchange(m_lock, nullptr))
        lock->signal();
    if (std::exchange(m_waitShown, false))
        fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
}

// Keeps the smallest and largest column and row over the visible pixels. With visible pixels at
// (2, 3) and (5, 4) the answer is x 2, y 3, width 4, height 2; the + 1 counts the last column and
// row in.
QRect RichViewController::cropRectForImage(const QImage &image)
{
    if (image.isNull())
        return {};
    // Brings other formats to 32 bits a pixel, so that the scan lines can be read as QRgb.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int minX = argb.width(), minY = argb.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            minX = qMin(minX, x);
            maxX = qMax(maxX, x);
            minY = qMin(minY, y);
            maxY = qMax(maxY, y);
        }
    }
    // maxX still has its starting value, so no pixel was visible.
    if (maxX < 0)
        return argb.rect();
    return QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

QImage RichViewController::fitIntoBox(const QImage &page, const QSize &pixels)
{
    if (page.isNull() || pixels.isEmpty())
        return {};
    QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        // The block ends this painter before the drawn pixels are read and copied below.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), page, QRectF(page.rect()));
    }
    // A page with nothing visible gives the whole box as its crop; f is then 1 and the result is a
    // transparent picture, not a null one.
    const QRect crop = cropRectForImage(drawn);
    if (crop.isEmpty())
        return drawn;
    const QImage cropped = drawn.copy(crop);
    // The smaller ratio keeps the whole crop inside the box: a 20 by 20 crop in a 100 by 50 box
    // has ratios 5 and 2.5, so it is drawn 50 by 50.
    const double f
        = qMin(double(pixels.width()) / cropped.width(), double(pixels.height()) / cropped.height());
    QImage fitted(pixels, QImage::Format_ARGB32_Premultiplied);
    fitted.fill(Qt::transparent);
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRectF(0, 0, cropped.width() * f, cropped.height() * f), cropped, QRectF(cropped.rect()));
    return fitted;
}
