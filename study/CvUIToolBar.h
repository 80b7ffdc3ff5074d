#pragma once
// The reader pane's tool bar along its lower edge: the page slider straddling its top edge with the
// page label above it, the page-counting progress bar with its caption (just above the bar while an
// EPUB counts its pages), the history, undo and redo buttons, the five tool buttons with an
// underline under the current tool, the comment button, the contents button and the layout button
// that switches between paged and vertical layout; the drawing bar (pen kinds, palette, Done) and
// the study bar (three stroke widths, Done) cover it while the active reader draws or studies. The
// pane hands the slider, label, bar and caption to its active reader, which alone drives them; the
// bar places them, shows the controls and marks for the active reader's state and forwards its
// controls' actions to the handlers the pane sets.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"
#include "study/CvUIToolBarStyle.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <utility>

class BookViewController;
class CvContextMenu;
namespace ui {
class Button;
class Event;
class Label;
class ProgressView;
class Slider;
} // namespace ui

class CvUIToolBar : public ui::View
{
public:
    explicit CvUIToolBar(const QRectF &frame = {});
    ~CvUIToolBar() override;

    const std::shared_ptr<ui::Slider> &slider() const { return m_slider; }
    const std::shared_ptr<ui::Label> &sliderLabel() const { return m_sliderLabel; }
    const std::shared_ptr<ui::ProgressView> &progressView() const { return m_progressView; }
    const std::shared_ptr<ui::Label> &progressInfo() const { return m_progressInfo; }
    const std::shared_ptr<ui::Button> &layoutButton() const { return m_layoutButton; }
    // The contents button at the bar's left end (it opens the book's contents popover).
    const std::shared_ptr<ui::Button> &contentsButton() const { return m_contentsButton; }

    // What the controls do: the slider moving (sliderChanged) and let go (touchUp), the layout
    // button tapped.
    struct Actions
    {
        std::function<void()> sliderChanged;
        std::function<void()> touchUp;
        std::function<void()> layoutSwitch;
        std::function<void()> showContents;
        // The held history buttons and layout button (the layout menu points at the button).
        std::function<void()> goBack;
        std::function<void()> goForward;
        std::function<void(ui::View *sender)> multiView;
        // The tool, drawing bar and study bar buttons (the pane's tool actions).
        std::function<void(ui::View *sender)> panHighlight, textHighlight, rectHighlight, scissorHighlight;
        std::function<void()> pencilHighlight, doneDraw, doneStudy;
        std::function<void(ui::View *sender)> lineDraw, penDraw, brushDraw, eraserDraw, palette;
        std::function<void(ui::View *sender)> studyWidth1, studyWidth2, studyWidth3;
        std::function<void()> comment, undo, redo;
    };
    void setActions(Actions actions) { m_actions = std::move(actions); }
    const Actions &actions() const { return m_actions; }

    // Where the bar reads the pane's active reader (installed by the pane; null: none).
    void setActiveReaderSource(std::function<BookViewController *()> source)
    {
        m_activeReader = std::move(source);
    }
    BookViewController *activeReader() const { return m_activeReader ? m_activeReader() : nullptr; }

    // Shows and hides the controls for the active reader's state: the page controls while a book
    // with pages is open and neither the drawing bar nor the study bar covers the bar; undo and
    // redo in the document-only display mode while notes may be edited and the window is 380 or
    // wider; the pan and text tools for any book, the rectangle, lasso and pencil tools for a
    // PDF only (an EPUB reader in one of those modes is put back into text highlight). Then the
    // marks (updateFocus) and the theme (updateUI).
    void willAppear();
    // The same for `reader` instead of the active reader (null: none).
    void willAppear(BookViewController *reader);
    // The marks: the underline under the current tool, the drawing and study bars for the active
    // reader's modes, the pen kind ("corvane_lasterasermode", else "corvane_lastpenmode"), the
    // palette button and the drawing bar's Done title ("Close" while the palette is open), and
    // the stroke width button of the reader's width (none for another width). Also run on
    // "highlightModeChanged".
    void updateFocus();
    // "browseHistoryChanged" {count_back, count_forw}: each history button is enabled exactly when
    // its count is not 0 (a missing count is 0).
    void browseHistoryChanged(const QVariantMap &info);
    // The pen palette while it is open above the bar (placed by the pane), else null.
    const std::shared_ptr<CvContextMenu> &paletteContextMenu() const { return m_paletteContextMenu; }
    void setPaletteContextMenu(std::shared_ptr<CvContextMenu> menu)
    {
        m_paletteContextMenu = std::move(menu);
    }
    // The open palette takes the points over it; the slider's thumb takes those within 2 points
    // of its square (as high as the slider), even outside the bar.
    ui::View *hitTest(const QPointF &point, const ui::Event *event) override;

    // ---- The controls the bar holds for the reader pane -----------------------------------------
    // The history, undo, page, tool, comment, layout, user and browser buttons, the drawing bar
    // (line, pen, brush, eraser, palette, Done) and the study bar (three stroke widths, Done), each
    // at its place for a bar 768 wide (the bar's width changes move them by their autoresizing) and
    // with its picture. willAppear shows those the active reader uses, with the drawing bar, the
    // study bar and the tool underline (focusView) as its mode asks. The layout button opens the
    // layout menu, the history buttons step the readers back and forward, and the tool, drawing,
    // study, comment, undo and redo buttons call the pane's actions.
    struct Controls
    {
        std::shared_ptr<ui::Button> userBtn, browserBtn, gobackBtn, goforwardBtn, commentBtn, multiviewBtn,
            pageupBtn, pagedownBtn, undoBtn, redoBtn, panHighlightBtn, textHighlightBtn, rectHighlightBtn,
            lassoHighlightBtn, pencilHighlightBtn;
        std::shared_ptr<ui::Button> doneBtn, lineBtn, penBtn, brushBtn, eraserBtn, paletteBtn;
        std::shared_ptr<ui::Button> doneStudyBtn, width1Btn, width2Btn, width3Btn;
    };
    const Controls &controls() const { return m_controls; }
    const std::shared_ptr<ui::View> &drawBar() const { return m_drawBar; }
    const std::shared_ptr<ui::View> &studyBar() const { return m_studyBar; }
    const std::shared_ptr<ui::View> &focusView() const { return m_focusView; }
    // Every held button with the picture it shows (the stroke widths draw theirs and have none).
    QList<std::pair<ui::Button *, QString>> buttonImages() const;
    // The pictures and colours for the theme; nothing when the theme is the one they were made
    // for last.
    void updateUI();
    const QString &lastTheme() const { return m_lastTheme; }

    void layoutSubviews() override;

    // A part of the row above the bar that another control holds (bar coordinates; empty: none):
    // the page label, centred over the slider, moves right of it, or above it where the row has no
    // room right of it.
    void setPageLabelKeepOut(const QRectF &rect);
    const QRectF &pageLabelKeepOut() const { return m_pageLabelKeepOut; }

    const CvUIToolBarStyle &style() const { return m_style; }

private:
    const CvUIToolBarStyle m_style;
    std::shared_ptr<ui::Slider> m_slider;
    std::shared_ptr<ui::Label> m_sliderLabel;
    std::shared_ptr<ui::ProgressView> m_progressView;
    std::shared_ptr<ui::Label> m_progressInfo;
    std::shared_ptr<ui::Button> m_layoutButton;
    std::shared_ptr<ui::Button> m_contentsButton;
    Actions m_actions;
    // Makes the held controls (see Controls).
    void buildHeldControls();
    Controls m_controls;
    std::shared_ptr<ui::View> m_drawBar;
    std::shared_ptr<ui::View> m_studyBar;
    std::shared_ptr<ui::View> m_focusView;
    std::function<BookViewController *()> m_activeReader;
    std::shared_ptr<CvContextMenu> m_paletteContextMenu;
    QString m_lastTheme;
    QRectF m_pageLabelKeepOut;
    void connectToolActions();
    // The window's width (the bar's own outside a window).
    qreal windowWidth() const;
};
