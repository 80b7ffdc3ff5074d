#pragma once
// The popover every pane uses. It wraps one ui::Popover in one of two modes for its whole life,
// the popover package's (Package) or the system's (System), and gives both the same operations, so
// callers never ask which they have. The modes differ in one rule only: in Package mode
// preferDialogPresent shows the popover as a centred dialog instead of pointing at the anchor;
// System mode always points at the anchor.
//
// Mode rule of the plain constructor: Package when the root view of the key window is narrower
// than 640 points or there is no such view (the idiom cannot be told), System otherwise.
// The delegate is not owned; its owner clears it (setDelegate(nullptr)) before it goes away.
// Thread contract: main thread only.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

class CvUIPopoverControllerDelegate;
namespace ui {
class BarButtonItem;
class Popover;
class View;
class ViewController;
}

class CvUIPopoverController
{
public:
    enum class Mode { Package, System };
    static constexpr qreal kPackageModeMaxWidth = 640;

    // The mode the plain constructor picks for a root view of this width (none: unknown).
    static Mode modeForRootWidth(std::optional<qreal> width);

    explicit CvUIPopoverController(const std::shared_ptr<ui::ViewController> &content);
    CvUIPopoverController(const std::shared_ptr<ui::ViewController> &content, Mode mode);
    // Content that is a plain view has no preferred content size of its own.
    CvUIPopoverController(const std::shared_ptr<ui::View> &content, Mode mode);
    ~CvUIPopoverController();
    CvUIPopoverController(const CvUIPopoverController &) = delete;
    CvUIPopoverController &operator=(const CvUIPopoverController &) = delete;

    // Unhooks the delegate at once and lets `popover` go on a later turn of the main loop: the way
    // a holder forgets its popover from inside one of its delegate calls, whose handler the
    // destructor would otherwise clear while it runs.
    static void releaseLater(std::shared_ptr<CvUIPopoverController> popover);

    Mode mode() const { return m_mode; }
    ui::Popover *popover() const { return m_popover.get(); }
    ui::ViewController *contentViewController() const;
    QList<ui::View *> passthroughViews() const;
    void setPassthroughViews(const QList<std::shared_ptr<ui::View>> &views);
    QSizeF popoverContentSize() const;
    void setPopoverContentSize(const QSizeF &size);
    bool isPopoverVisible() const;
    void dismissPopoverAnimated(bool animated);

    // `rect` in `view`'s coordinates; `arrows` a mask of ui::PopoverArrowDirections.
    void presentPopoverFromRect(const QRectF &rect, ui::View *view, unsigned arrows, bool animated);
    // From the item's view's rectangle.
    void presentPopoverFromBarButtonItem(ui::BarButtonItem *item, unsigned arrows, bool animated);

    // Sets the content controller's preferred size (when the content is a controller) and always
    // the popover's content size.
    void setPopoverPreferContentSize(const QSizeF &size);
    // The content controller's preferred size, else the popover's content size.
    QSizeF popoverPreferContentSize() const;
    // Kept for the callers that style their popovers; it changes nothing.
    void configureFlatPopoverWithBackgroundColor(const QColor &color, qreal cornerRadius);

    bool preferDialogPresent() const { return m_preferDialog; }
    void setPreferDialogPresent(bool prefer) { m_preferDialog = prefer; }
    CvUIPopoverControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(CvUIPopoverControllerDelegate *delegate) { m_delegate = delegate; }

private:
    void wireCallbacks();

    Mode m_mode;
    std::shared_ptr<ui::ViewController> m_contentController;
    std::shared_ptr<ui::Popover> m_popover;
    CvUIPopoverControllerDelegate *m_delegate = nullptr;
    bool m_preferDialog = false;
};
