/*
 * Builds a fixed-size pane in code and fills its container with a view that belongs to a shared
 * chooser. Loading creates the container, title and close button, and starts listening for the
 * dismiss notification. Each appearance attaches the chooser's view and each disappearance
 * detaches it, so the two must stay paired. Both ways of closing end in dismiss, which leaves the
 * work to the holder; without a holder the pane stays.
 */
#include "library/CvUICloneController.h"

#include "base/AppServices.h"
#include "library/CvUITopicSelectController.h"
#include "library/LibraryNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/View.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

namespace {
constexpr QSizeF kPreferredSize(500, 500);
constexpr QRectF kDismissFrame(5, 5, 44, 44);
constexpr double kTitleFontSize = 17;
constexpr double kCloseSide = 22;
constexpr double kCloseStroke = 2;
const QColor kCloseColor(91, 107, 118);
} // namespace

CvUICloneController::CvUICloneController() = default;

CvUICloneController::~CvUICloneController()
{
    // The observer's callback captures this object, so it must not outlive it.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void CvUICloneController::setSelectController(std::shared_ptr<CvUITopicSelectController> chooser)
{
    // Only stored here; the view is attached at the next viewWillAppear.
    m_selectController = std::move(chooser);
}

void CvUICloneController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(QPointF(0, 0), kPreferredSize));
    root->setBackgroundColor(Qt::white);
    const double width = kPreferredSize.width();

    // With the 500 by 500 size and a 54-point title, the container starts at y 54 and is 446 high;
    // the mask lets it follow later size changes.
    m_containerView
        = std::make_shared<ui::View>(QRectF(0, kTitleHeight, width, kPreferredSize.height() - kTitleHeight));
    m_containerView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root->addSubview(m_containerView);

    auto titleBar = std::make_shared<ui::View>(QRectF(0, 0, width, kTitleHeight));
    titleBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_titleLabel = std::make_shared<ui::Label>(titleBar->bounds());
    m_titleLabel->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_titleLabel->setBackgroundColor(Qt::transparent);
    m_titleLabel->setFont(ui::Font::systemFont(kTitleFontSize));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    titleBar->addSubview(m_titleLabel);
    root->addSubview(titleBar);

    // Added after the title bar, which it overlaps, so that it lies on top and receives the taps.
    m_dismissButton = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, kDismissFrame);
    m_dismissButton->addTarget([this](ui::Control &, ui::Event *) { dismiss(m_dismissButton.get()); },
        ui::ControlEventTouchUpInside);
    root->addSubview(m_dismissButton);

    setView(root);
    setPreferredContentSize(kPreferredSize);
}

void CvUICloneController::viewDidLoad()
{
    // The null sender filter accepts the notification from any object.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kDismissClone, nullptr, [this](const fnd::Notification &n) { dismiss(n.sender()); });
    // The label exists only once the view is loaded, so a presenter's own title has to be set
    // after this default.
    m_titleLabel->setText(QCoreApplication::translate("Localizable", "CloneNotesTitle"));
}

void CvUICloneController::viewWillAppear(bool)
{
    if (m_selectController) {
        const std::shared_ptr<ui::View> &chooser = m_selectController->sharedView();
        // The frame is set at each appearance because the chooser may come back from another host
        // with a different size.
        chooser->setFrame(m_containerView->bounds());
        chooser->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        m_containerView->addSubview(chooser);
    }
    m_dismissButton->setImage(defaultImageForDismissButton(), ui::ControlStateNormal);
}

void CvUICloneController::viewWillDisappear(bool)
{
    // Asking isViewLoaded first avoids loading the chooser's view just to detach it.
    if (!m_selectController || !m_selectController->isViewLoaded())
        return;
    ui::View *chooser = m_selectController->view();
    // If another host has already taken the view, removing it here would pull it out of that host.
    if (chooser->superview() == m_containerView.get())
        chooser->removeFromSuperview();
}

void CvUICloneController::dismiss(const void *)
{
    if (m_holderController)
        m_holderController->dismissViewController(true);
}

ui::Image CvUICloneController::defaultImageForDismissButton()
{
    const AppServices *services = AppServices::current();
    const double asked = services ? services->getMainScreenScale() : 1;
    // A zero or negative scale would give an image without pixels, so 1 is used instead.
    const double scale = asked > 0 ? asked : 1;
    // At scale 2 the side is 44 pixels, at scale 1.5 it is 33.
    const int side = qRound(kCloseSide * scale);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are in points, so the lines keep their proportions at any scale.
    painter.scale(scale, scale);
    painter.setPen(QPen(kCloseColor, kCloseStroke));
    painter.drawLine(QPointF(0, 0), QPointF(kCloseSide, kCloseSide));
    painter.drawLine(QPointF(kCloseSide, 0), QPointF(0, kCloseSide));
    painter.end();
    // Passing the scale along makes the 44-pixel image of a scale 2 screen measure 22 points
    // again.
    return ui::Image(image, scale);
}
