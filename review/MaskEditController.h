#pragma once
// The image-occlusion mask editor: the question picture in a zoomable view (0.2 to 10), the masks
// over it on a transparent surface, and a toolbar (rectangle mode, lasso mode, delete the focus
// mask). Inside every mask shows the picture's blurred copy, made on the background task thread
// and dropped when the editor has left its window by the time it is ready; until then the page
// colour shows there. Each mask is outlined dashed; the focus mask, when a rectangle, has a handle
// at two corners that resizes it.
//
// Gestures, all on the scroll view (which of them may begin: gestureRecognizerShouldBegin):
//   a tap       selects the mask under it, or clears the focus; in lasso mode on empty picture it
//               starts a polygon, and further taps add corners until one near the first closes it;
//   a drag      on a handle resizes, on a mask moves it, elsewhere draws a rectangle or a lasso.
// Masks are records (MaskShape) in picture points; every change replaces the record.
// Thread contract: main thread only; the blur's worker touches only its image.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/ViewController.h"
#include "review/MaskSelViewDelegate.h"

#include <QColor>
#include <QVariant>

#include <memory>
#include <optional>

class LassoView;
class MaskSelView;
class SelectionPanGesture;
namespace ui {
class Button;
class ImageView;
class ScrollView;
class TapGestureRecognizer;
class View;
}

class MaskEditController : public ui::ViewController,
                           public MaskSelViewDelegate,
                           private ui::ScrollViewDelegate,
                           private ui::GestureRecognizerDelegate
{
public:
    enum MaskMode { RectMode = 0, LassoMode = 1 };
    // Strength of the blur inside the masks.
    static constexpr double kBlurStrength = 0.7;
    static constexpr qreal kToolBarHeight = 44;
    // Handles: a square of this side at two corners, 10 points out; grown by kHandleMargin screen
    // points on every side at any zoom.
    static constexpr qreal kHandleSide = 16;
    static constexpr qreal kHandleOffset = 10;
    static constexpr qreal kHandleMargin = 10;

    MaskEditController();
    ~MaskEditController() override;

    const QVariantList &masks() const { return m_masks; }
    // Records of the wrong shape are left out.
    void setMasks(const QVariantList &masks);
    // The picture; its size in points becomes the mask surface's. The masks stay as they are.
    void setImage(const ui::Image &image);
    ui::Image image() const;
    const ui::Image &blurImage() const { return m_blurImage; }
    // The selected mask, or an empty record.
    const QVariantMap &focusMask() const { return m_focusMask; }
    int maskMode() const { return m_maskMode; }
    void setMaskMode(int mode);

    // Toolbar actions.
    void rectMask();
    void lassoMask();
    void deleteFocusMask();

    // The topmost mask at a point of the mask surface, or an empty record.
    QVariantMap getFocusMask(const QPointF &point) const;
    // The two handles of the focus mask in surface points (none without a focused rectangle mask).
    std::optional<QRectF> startHandle() const;
    std::optional<QRectF> endHandle() const;

    // Draws every mask into `context` over the surface's bounds: the blurred picture (or the page
    // colour without one) inside their union, then their outlines (editing: the tint, the focus
    // mask bold with its handles; else dashed dark grey).
    void drawMasksInContext(QPainter &context, const ui::Image &blurImage, bool editing) const;
    // One mask's pieces: filled, then for type 1 dashed (width 2, 3 on 3 off) and for type 2 bold
    // (width 5, 6 on 6 off) in penColor; with drawStartEnd the handles of a rectangle mask.
    static void drawSelList(QPainter &context, const QVariantList &pieces, const QColor &penColor,
        const QColor &fillColor, int type, bool texSelMode, bool drawStartEnd, bool readOnly);

    void drawSelLayer(MaskSelView *view, QPainter &context, const QRectF &bounds) override;

    // Finishes the shape in progress as a new focus mask / drops it.
    void endLasso();
    void cancelLasso();

    ui::ScrollView *maskScrollView() const { return m_maskScrollView.get(); }
    MaskSelView *selView() const { return m_selView.get(); }
    ui::ImageView *imageView() const { return m_imageView.get(); }
    LassoView *lassoView() const { return m_lassoView.get(); }
    ui::Button *rectMaskBtn() const { return m_rectMaskBtn.get(); }
    ui::Button *lassoMaskBtn() const { return m_lassoMaskBtn.get(); }
    ui::Button *deleteMaskBtn() const { return m_deleteMaskBtn.get(); }

    void loadView() override;
    void viewDidLoad() override;

private:
    ui::View *viewForZoomingInScrollView(ui::ScrollView *scrollView) override;
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;

    void handleTapGesture(ui::GestureRecognizer &g);
    void handleLongPressGesture(ui::GestureRecognizer &g);
    void handleLassoGesture(ui::GestureRecognizer &g);
    void handleDrawingGesture(ui::GestureRecognizer &g, bool rectangle);
    void handlePanRegionGesture(ui::GestureRecognizer &g);
    void handlePanPressGesture(ui::GestureRecognizer &g);
    void refreshMaskMode();
    void updateButtons();

    void setFocus(const QVariantMap &mask);
    // Replaces the focus mask, when it is still in the list, with `mask`, which becomes the focus.
    void replaceFocus(const QVariantMap &mask);
    bool onHandle(const QPointF &point) const;
    LassoView &makeLassoView();
    qreal zoomScale() const;
    void startBlur();
    void redraw();

    QVariantList m_masks;
    QVariantMap m_focusMask;
    int m_maskMode = RectMode;
    QPointF panStartPoint;
    QPointF dragStart;
    QPointF dragEnd;
    ui::Image m_blurImage;

    std::shared_ptr<ui::ScrollView> m_maskScrollView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<MaskSelView> m_selView;
    std::shared_ptr<ui::View> m_toolBar;
    std::shared_ptr<ui::Button> m_rectMaskBtn;
    std::shared_ptr<ui::Button> m_lassoMaskBtn;
    std::shared_ptr<ui::Button> m_deleteMaskBtn;
    std::shared_ptr<LassoView> m_lassoView;
    std::shared_ptr<SelectionPanGesture> panG;
    std::shared_ptr<SelectionPanGesture> panRegionG;
    std::shared_ptr<SelectionPanGesture> panHighlightG;
    std::shared_ptr<SelectionPanGesture> panScissorG;
    std::shared_ptr<ui::TapGestureRecognizer> tapG;
    // Expires with the editor: a blur that comes back later is dropped.
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
