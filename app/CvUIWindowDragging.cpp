/*
 * Carries one floating indicator over the root view and turns pointer events into calls on the
 * drop targets. installRecognizers has to run before an indicator can be dragged;
 * createDraggingAtPoint then puts one up, and handleDragging takes the pan's events from there.
 * For each event dragInfo builds a fresh description, check hands it to the chain, and the answer
 * stays in m_currentDragging for the next event. m_draggingView is the switch for the whole: while
 * it is null, the recognisers receive no touches.
 */
#include "app/CvUIWindowDragging.h"

#include "app/RootOverlays.h"
#include "app/RootPanes.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {

// 50 points: the corner radius that turns the 100-point square into a circle, and the margin to
// which its centre is clamped.
constexpr qreal kHalfSide = CvUIWindowDragging::kIndicatorSide / 2;
constexpr qreal kBorderWidth = 5;
// The 255.0 keeps the division in floating point, about 0.478; with two integers it would give 0.
const QColor kBorderColor = QColor::fromRgbF(0, 122 / 255.0, 1, 1);
constexpr qreal kShadowOpacity = 0.7;
constexpr qreal kShadowRadius = 10;
// Drop targets that find a note address in dropped text turn it into a link to that note.
constexpr int kNoteLinkType = 2;
// The workspace's display modes: document and notebook side by side, document only.

} // namespace

CvUIWindowDragging::CvUIWindowDragging(
    RootPanes &panes, const RootOverlays &overlays, CvUIDragProcess &dropTargets)
    : m_panes(panes)
    , m_overlays(overlays)
    , m_dropTargets(dropTargets)
{
}

CvUIWindowDragging::~CvUIWindowDragging()
{
    // The root view was handed the recognisers too and may keep them longer than this object
    // lives, so their delegate is cleared. Both are null if installRecognizers never ran.
    for (const auto &recognizer : { m_draggingG, m_tapG })
        if (recognizer)
            recognizer->setDelegate(nullptr);
}

// Call it once: a second call would add another pair to the root view, while the members would
// name only the new pair and gestureRecognizerShouldBegin would turn the old one down.
void CvUIWindowDragging::installRecognizers()
{
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    // The pointer is reported in the root view's coordinates, the same ones the indicator's frame
    // uses, so handleDragging can subtract one from the other.
    pan->addTarget([this](ui::GestureRecognizer &g) {
        handleDragging(g.state(), g.locationInView(m_panes.rootViewController().view()));
    });
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget([this](ui::GestureRecognizer &g) {
        if (g.state() == ui::GestureRecognizer::Recognized)
            handleTap();
    });
    m_draggingG = pan;
    m_tapG = tap;
    for (const auto &recognizer : { m_draggingG, m_tapG }) {
        recognizer->setDelegate(this);
        m_panes.rootViewController().view()->addGestureRecognizer(recognizer);
    }
}

void CvUIWindowDragging::createDraggingAtPoint(const QPointF &windowPoint, bool fromWeb)
{
    // Has to come before m_draggingView is overwritten: otherwise the old indicator would stay in
    // the root view with no pointer left to remove it by.
    removeDragging();
    ui::View *root = m_panes.rootViewController().view();
    const QRectF bounds = root->bounds();
    QPointF centre = root->convertPointFrom(windowPoint, nullptr);
    // Upper bounds first: in a root narrower than the indicator the lower bound wins.
    centre.setX(qMax(kHalfSide, qMin(centre.x(), bounds.width() - kHalfSide)));
    // In a root 600 high, y = 590 becomes 550 and the frame's top 500; in one 80 high the upper
    // bound is 30, so every y ends at 50.
    centre.setY(qMax(kHalfSide, qMin(centre.y(), bounds.height() - kHalfSide)));

    m_draggingView = std::make_shared<ui::View>(
        QRectF(centre.x() - kHalfSide, centre.y() - kHalfSide, kIndicatorSide, kIndicatorSide));
    m_draggingFromWeb = fromWeb;
    root->addSubview(m_draggingView);

    auto image = std::make_shared<ui::ImageView>(QRectF(0, 0, kIndicatorSide, kIndicatorSide));
    image->setImage(ui::Image::imageNamed(QStringLiteral("move100")));
    image->setContentMode(ui::ContentMode::Center);
    image->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    image->layer()->setCornerRadius(kHalfSide);
    // Clipping rounds the image but would also cut off a shadow on the same layer, so the shadow
    // is set on the unclipped outer view.
    image->layer()->setMasksToBounds(true);
    image->layer()->setBorderWidth(kBorderWidth);
    image->layer()->setBorderColor(kBorderColor);
    m_draggingView->addSubview(image);

    m_draggingView->setAlpha(0);
    m_draggingView->layer()->setShadowOpacity(kShadowOpacity);
    m_draggingView->layer()->setShadowRadius(kShadowRadius);
    m_draggingView->layer()->setShadowOffset(QSizeF(0, 0));
    // The animation does not own the indicator: if it is removed first, lock() gives null and the
    // step does nothing.
    std::weak_ptr<ui::View> weak = m_draggingView;
    ui::View::animate(kShowDuration, [weak] {
        if (auto view = weak.lock())
            view->setAlpha(1);
    });

    // Either pane may be missing: without a workspace nothing is switched, and without a reader
    // there is no note mode to hold the switch back.
    CvUIRidovezuzeController *workspace = m_panes.workspacePane();
    CvUIDetailViewController *reader = m_panes.readerPane();
    if (workspace && workspace->displayMode() == StudyDisplayMode::DocumentOnly
        && (!reader || reader->notemode() == 0))
        workspace->setDisplayMode(StudyDisplayMode::SideBySide);
}

// Harmless when no indicator is shown, so callers need not test first. Resetting the pointer also
// stops the recognisers from receiving touches.
void CvUIWindowDragging::removeDragging()
{
    if (m_draggingView)
        m_draggingView->removeFromSuperview();
    m_draggingView.reset();
}

QVariantMap CvUIWindowDragging::dragInfo(const QPointF &rootPoint) const
{
    bool fromSelection = false;
    if (m_panes.readerPane()) {
        const std::shared_ptr<BookViewController> reader = m_panes.readerPane()->fBookViewController();
        fromSelection = reader && !reader->selectionData().isEmpty();
    }
    // The browser outranks the reader: a selection still standing in the book is not reported as
    // the source while the browser is on screen.
    if (m_overlays.browserOnScreen())
        fromSelection = false;
    // The general pasteboard lives as long as the process: the info only points at it.
    const std::shared_ptr<ui::Pasteboard> general(
        ui::Pasteboard::generalPasteboard(), [](ui::Pasteboard *) {});
    return {
        { ui::DragInfo::kLocation, m_panes.rootViewController().view()->convertPointTo(rootPoint, nullptr) },
        { ui::DragInfo::kPasteboard, QVariant::fromValue(general) },
        { QStringLiteral("draggingFromSelection"), fromSelection },
        { QStringLiteral("draggingFromWeb"), m_draggingFromWeb },
        { QStringLiteral("draggingLinkType"), kNoteLinkType },
    };
}

void CvUIWindowDragging::check(const QVariantMap &info)
{
    // The answer is null when no target accepts; that also drops the target found before and
    // returns the indicator to full opacity.
    m_currentDragging = m_dropTargets.checkDragging(info);
    if (m_draggingView)
        m_draggingView->setAlpha(m_currentDragging ? kAcceptedAlpha : 1.0);
}

void CvUIWindowDragging::handleDragging(ui::GestureRecognizer::State state, const QPointF &rootPoint)
{
    using State = ui::GestureRecognizer::State;
    const QVariantMap info = dragInfo(rootPoint);
    switch (state) {
    case State::Began:
        // Keeps the grabbed spot under the pointer: with the frame at (400, 300) and the pointer
        // at (420, 310) the offset is (20, 10), and a move to (500, 400) puts the frame at (480,
        // 390).
        if (m_draggingView)
            m_startDraggingOffset = rootPoint - m_draggingView->frame().topLeft();
        check(info);
        break;
    case State::Changed:
        if (m_draggingView) {
            QRectF frame = m_draggingView->frame();
            frame.moveTopLeft(rootPoint - m_startDraggingOffset);
            m_draggingView->setFrame(frame);
        }
        // The old target has to be told first, because check overwrites m_currentDragging.
        if (m_currentDragging)
            m_currentDragging->exitDragging(info);
        check(info);
        break;
    case State::Ended:
        // The drop goes to the target of the last check; the chain is not asked again on release,
        // and no exitDragging follows the drop.
        if (m_currentDragging)
            m_currentDragging->performDragOperation(info);
        else
            showPrompt();
        removeDragging();
        break;
    case State::Cancelled:
    case State::Failed:
        if (m_currentDragging)
            m_currentDragging->exitDragging(info);
        removeDragging();
        break;
    case State::Possible:
        break;
    }
}

void CvUIWindowDragging::handleTap()
{
    removeDragging();
}

void CvUIWindowDragging::showPrompt()
{
    ui::View *root = m_panes.rootViewController().view();
    const QVariantMap info {
        { QStringLiteral("message"), QCoreApplication::translate("Localizable", "WebDragPrompt2") },
        { QStringLiteral("duration"), QVariant::fromValue(float(kPromptSeconds)) },
        { QStringLiteral("frame"), root->convertRectTo(root->bounds(), nullptr) },
    };
    fnd::NotificationCenter::defaultCenter().post(
        notif::kShowHUD, static_cast<const void *>(&m_panes.rootViewController()), info);
}

bool CvUIWindowDragging::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    if (!m_draggingView || (recognizer != m_draggingG.get() && recognizer != m_tapG.get()))
        return false;
    // The location is in the indicator's own coordinates, so the test is against a 100 by 100
    // square: a press at (3, 3), outside the drawn circle, still begins.
    return m_draggingView->bounds().contains(recognizer->locationInView(m_draggingView.get()));
}

// Touches reach the recognisers only while an indicator is shown: at other times the panes keep
// every click without the recognisers' arbitration in between.
bool CvUIWindowDragging::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer *, ui::Touch *)
{
    return m_draggingView != nullptr;
}
