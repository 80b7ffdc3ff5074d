#pragma once
// A small menu strip over the reader. Two uses:
// - the reader pane's pen palette, opened above its tool bar (startOption): a row of the six
//   widths of the drawing controller's tool and a row of five colours of the palette's table with
//   the colour picker in place of the sixth. A choice goes to the controller, which applies it,
//   stores it under its tool's key and tells the other drawings. In brush mode the colours are the
//   table's premultiplied at alpha 0.7 (their buttons look the same). The picker replaces the
//   selected colour in the table ("corvane_highlightcolortable"); with none selected it changes
//   only the drawing colour. The palette opens upward only.
// - the reader's strip of a drawing note over a page, which fills it with its own buttons and
//   keeps, for each, what it stands for ({"note", "pageNo", "command"}) in contextUserData; it
//   never opens the palette rows.
// Thread contract: main thread only.
#include "drawing/PenChoiceButtons.h"
#include "drawing/PenColorPicker.h"
#include "platform/uikit/View.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QVariantMap>

#include <memory>

class CvUIPopoverController;
class HighlightViewController;
namespace ui {
class Button;
}

// The palette's rows. A touch the rows do not take reaches `outerView` (not owned), also where it
// lies outside the rows' bounds.
class CvMenuContainerView : public ui::View
{
public:
    using ui::View::View;
    ui::View *outerView() const { return m_outerView; }
    void setOuterView(ui::View *view) { m_outerView = view; }
    ui::View *hitTest(const QPointF &point, const ui::Event *event) override;

private:
    ui::View *m_outerView = nullptr;
};

class CvContextMenu : public ui::View
{
public:
    static inline const QString kColorTableKey = QStringLiteral("corvane_highlightcolortable");
    static constexpr qreal kRowHeight = 44;
    static constexpr double kBrushAlpha = 0.7;
    static constexpr double kPickedBrushAlpha = 0.5;
    // The colours with a button; the last table colour's place holds the picker.
    static constexpr int kShownColors = 5;

    explicit CvContextMenu(const QRectF &frame = {});
    ~CvContextMenu() override;

    int pageNo() const { return m_pageNo; }
    void setPageNo(int pageNo) { m_pageNo = pageNo; }
    // What each button of the strip stands for; compared by address, never dereferenced.
    QHash<const ui::View *, QVariantMap> &contextUserData() { return m_contextUserData; }
    const QHash<const ui::View *, QVariantMap> &contextUserData() const { return m_contextUserData; }
    // The palette rows open above the menu's own area.
    bool bUp() const { return m_bUp; }
    void setBUp(bool up) { m_bUp = up; }

    // Opens the palette rows for `controller`; on an open palette only the controller changes (the
    // rows stay as they are and later choices go to the newer one).
    void startOption(const std::shared_ptr<HighlightViewController> &controller);
    // Closes the rows (the menu shrinks back to one row's height); nothing when they are closed.
    void closeOption();
    std::shared_ptr<HighlightViewController> optionController() const { return m_controller; }
    bool optionOpen() const { return m_subContainer != nullptr; }

    // The buttons' actions: a colour or width by its position in its row, the picker from a view.
    void colorClick(int index);
    void widthClick(int index);
    void colorPick(ui::View *sender);

    // The rows while open (null otherwise), their buttons, the picker button, the colour table.
    CvMenuContainerView *subContainer() const { return m_subContainer.get(); }
    const PenChoiceButtons &choiceButtons() const { return m_choices; }
    ui::Button *pickerButton() const { return m_pickerButton.get(); }
    const QList<QColor> &colorTable() const { return m_colorLst; }
    CvUIPopoverController *popover() const { return m_picker.popover(); }

    // The picker's calls: a colour changed, the final choice (the picker then closes).
    void colorPickerDidChangeColor(const QColor &color);
    void colorPickerDidFinish(const QColor &color);

private:
    void setHeightKeepingBottom(qreal height);
    void applyPickedColor(const QColor &color);

    int m_pageNo = 0;
    bool m_bUp = false;
    std::shared_ptr<CvMenuContainerView> m_subContainer;
    QHash<const ui::View *, QVariantMap> m_contextUserData;
    std::shared_ptr<HighlightViewController> m_controller;
    PenChoiceButtons m_choices;
    std::shared_ptr<ui::Button> m_pickerButton;
    PenColorPicker m_picker;
    QList<QColor> m_colorLst;
};
