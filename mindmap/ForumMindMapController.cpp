/*
 * Hosts a map scroll view in a modal sheet and feeds it the stored note and notebook. The setters
 * only keep what the presenter gives: viewDidLoad uses the dismiss button, viewWillAppear the note
 * and topic, and the layout pass the title label. So the button must be set before the view loads,
 * and a note or topic set while the sheet is up is not shown until it appears again.
 */
#include "mindmap/ForumMindMapController.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

namespace {

// In points; defaultImageForDismissButton scales both sizes to pixels.
constexpr qreal kCrossSide = 22;
constexpr qreal kCrossWidth = 2;
const QColor kCrossColor(91, 107, 118);

} // namespace

ForumMindMapController::ForumMindMapController()
{
    setModalTransitionStyle(ui::ModalTransitionStyle::CoverVertical);
    setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    setPreferredContentSize(QSizeF(kPreferredSide, kPreferredSide));
}

void ForumMindMapController::setNote(std::shared_ptr<CvBookNote> note)
{
    m_note = std::move(note);
}

void ForumMindMapController::setTopic(std::shared_ptr<CvTopic> topic)
{
    m_topic = std::move(topic);
}

void ForumMindMapController::setTitleBar(bool titleBar)
{
    m_titleBar = titleBar;
}

void ForumMindMapController::setTitleLabel(std::shared_ptr<ui::Label> label)
{
    m_titleLabel = std::move(label);
}

void ForumMindMapController::setDismissButton(std::shared_ptr<ui::Button> button)
{
    m_dismissButton = std::move(button);
}

void ForumMindMapController::setHolderController(const std::shared_ptr<ui::ViewController> &holder)
{
    m_holderController = holder;
}

void ForumMindMapController::loadView()
{
    // The size is only a start: the layout pass gives the map its real frame.
    auto root = std::make_shared<ui::View>(QRectF(0, 0, kViewSide, kViewSide));
    m_mindmapView = std::make_shared<MindMapScrollView>(QRectF(0, 0, kViewSide, kViewSide));
    m_mindmapView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root->addSubview(m_mindmapView);
    setView(root);
}

void ForumMindMapController::viewDidLoad()
{
    // A button supplied after the view has loaded gets no image from here.
    if (m_dismissButton)
        m_dismissButton->setImage(defaultImageForDismissButton(), ui::ControlStateNormal);
}

void ForumMindMapController::viewWillAppear(bool)
{
    // Asks for the view first, so that loadView has made m_mindmapView before it is used below.
    view();
    // A missing note or topic is passed as a null string, which replaces an id left from an
    // earlier appearance.
    m_mindmapView->setCurrNote(m_note ? m_note->noteid() : QString());
    m_mindmapView->setCurrTopic(m_topic ? m_topic->topicid() : QString());
    // The ids and the read-only flag are in place before initTemplate runs.
    m_mindmapView->setReadOnly(true);
    m_mindmapView->initTemplate();
    m_mindmapView->setSearchText(QString(), true);

    const RgbaColor c = InterfaceTheme::defaultNotebookColor();
    m_mindmapView->setBackgroundColor(toQColor(c));
    const auto &canvas = m_mindmapView->mindmapView();
    canvas->refreshTiles();
    canvas->setShiftMode(false);

    navigationItem()->setLeftBarButtonItem(
        ui::BarButtonItem::withTitle(QCoreApplication::translate("Localizable", "Close"),
            ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { dismissModalViewController(); }));
    setTitle(QStringLiteral("MindMap"));
}

void ForumMindMapController::viewWillLayoutSubviews()
{
    if (!m_mindmapView)
        return;
    QRectF frame = view()->bounds();
    if (m_titleBar) {
        // Without a label no room is left, even with the title bar on. setTop moves only the upper
        // edge: in bounds 500 high, a label of 44 leaves the map 456.
        const qreal room = m_titleLabel ? m_titleLabel->frame().height() : 0;
        frame.setTop(frame.top() + room);
    }
    m_mindmapView->setFrame(frame);
}

void ForumMindMapController::dismissModalViewController()
{
    // Outside a window, or without a root controller, nothing is dismissed.
    ui::Window *window = responderWindow();
    if (ui::ViewController *root = window ? window->rootViewController() : nullptr)
        root->dismissViewController(true);
}

void ForumMindMapController::dismiss()
{
    // The holder is held weakly; once it is gone this does nothing.
    if (const auto holder = holderController())
        holder->dismissViewController(true);
}

ui::Image ForumMindMapController::defaultImageForDismissButton()
{
    const AppServices *services = AppServices::current();
    // A missing or non-positive scale becomes 1, since a side of 0 would give a null image that
    // cannot be painted on.
    const qreal scale = services && services->getMainScreenScale() > 0 ? services->getMainScreenScale() : 1;
    // At scale 2 the image is 44 pixels wide, at 1.5 it is 33.
    const int side = qRound(kCrossSide * scale);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is handed on.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Lets the lines and the pen be given in points: at scale 2 the pen of 2 covers 4 pixels.
        painter.scale(scale, scale);
        painter.setPen(QPen(kCrossColor, kCrossWidth));
        painter.drawLine(QPointF(0, 0), QPointF(kCrossSide, kCrossSide));
        painter.drawLine(QPointF(kCrossSide, 0), QPointF(0, kCrossSide));
    }
    return ui::Image(image, scale);
}
