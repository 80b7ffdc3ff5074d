#include "app/RootRichViews.h"

#include "app/RootOverlays.h"
#include "app/RootPanes.h"
#include "notes/comments/RichNotePage.h"
#include "notes/comments/RichViewController.h"
#include "platform/uikit/View.h"

namespace {

const QString kHtml = QStringLiteral("html");
const QString kMediaList = QStringLiteral("medialst");
const QString kResPath = QStringLiteral("respath");

QString pageFor(const QVariantMap &info, const QSizeF &webViewSize)
{
    // An export asks for black text whatever the theme.
    const std::optional<RgbaColor> text = info.value(QStringLiteral("blackText")).toBool()
        ? std::optional<RgbaColor>(RgbaColor::black())
        : std::nullopt;
    return RichNotePage::build(info.value(kHtml).toString(), info.value(kMediaList).toList(),
        info.value(kResPath).toString(), webViewSize, RichNotePage::kTemplateResource, text);
}

std::shared_ptr<RichViewController> makeController()
{
    auto controller = std::make_shared<RichViewController>();
    controller->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    return controller;
}

} // namespace

RootRichViews::RootRichViews(RootPanes &panes, const RootOverlays &overlays)
    : m_panes(panes)
    , m_overlays(overlays)
{
}

QSizeF RootRichViews::renderViewSize(const QSizeF &outputSize, bool fullScreen)
{
    // A missing or negative size (no poster sends one) lays out as empty, not inverted.
    const double w = outputSize.width() > 0 ? outputSize.width() : 1;
    const double h = qMax(0.0, outputSize.height());
    if (fullScreen)
        return { kFullScreenWidth, h * kFullScreenWidth / w + kExtraHeight };
    return { w, h + kExtraHeight };
}

void RootRichViews::open(const QVariantMap &info)
{
    close();
    if (m_overlays.browserOnScreen())
        return; // never a viewer over the browser
    auto controller = makeController();
    m_viewer = controller;
    ui::View *rootView = m_panes.rootViewController().view();
    const QRectF bounds = rootView->bounds();
    controller->view()->setFrame(bounds.translated(0, bounds.height()));
    rootView->addSubview(controller->sharedView());
    ui::View::animate(kSlideDuration, [&] { controller->view()->setFrame(bounds); });
    controller->setStartInfo(
        { { kHtml, pageFor(info, controller->webViewSize()) }, { kResPath, info.value(kResPath) } });
}

void RootRichViews::close()
{
    std::shared_ptr<RichViewController> closing = m_viewer;
    if (!closing)
        return;
    const double rootHeight = m_panes.rootViewController().view()->bounds().height();
    ui::View *view = closing->view();
    const QRectF target = view->frame().translated(0, rootHeight);
    // The root, and so this part, outlives its animations (it lives as long as the process).
    ui::View::animate(
        kSlideDuration, [&] { view->setFrame(target); },
        [this, closing](bool) {
            closing->view()->removeFromSuperview();
            if (m_viewer == closing)
                m_viewer.reset();
        });
}

bool RootRichViews::viewerOnScreen() const
{
    return m_viewer && m_viewer->isViewLoaded() && m_viewer->view()->window();
}

void RootRichViews::render(const QVariantMap &info)
{
    // Not kept anywhere: the controller answers the poster and removes its view itself, and a
    // controller dropped before it answered still signals the lock on its way out.
    auto controller = makeController();
    const QSizeF size = renderViewSize(info.value(QStringLiteral("outputSize")).toSizeF(),
        info.value(QStringLiteral("fullScreen")).toBool());
    m_panes.rootViewController().view()->insertSubview(controller->sharedView(), 0);
    controller->view()->setFrame(QRectF(QPointF(0, 0), size));
    QVariantMap start
        = { { kHtml, pageFor(info, controller->webViewSize()) }, { kResPath, info.value(kResPath) } };
    // "outputSize" always goes: it marks the start as a render even when a poster sent no lock.
    start.insert(QStringLiteral("outputSize"), info.value(QStringLiteral("outputSize")));
    for (const QString &key : { QStringLiteral("lock"), QStringLiteral("retImageDic") })
        if (info.contains(key))
            start.insert(key, info.value(key));
    controller->setStartInfo(start);
}
