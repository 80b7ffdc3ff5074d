/*
 * Builds the reader's bottom bar, dresses it for the theme and keeps its controls in step with the
 * active reader. Taps go out through the callbacks in m_actions; state comes back by being read
 * from the reader, the workspace and the user defaults. The constructor creates the controls once,
 * and after that they are shown, hidden and moved. layoutSubviews calls willAppear to decide what
 * shows, places the tools accordingly and ends with updateFocus, which marks the current choices.
 * Notifications about the highlight mode and the browse history refresh the marks and buttons
 * between layouts.
 */
#include "study/CvUIToolBar.h"

#include "base/views/HighlightSwatchImages.h"

#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/FlatUIKit.h"
#include "base/views/HighlightSwatchImages.h"
#include "base/views/StudyWorkspaceState.h"
#include "base/views/UIButtonUIEx.h"
#include "drawing/CvContextMenu.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/ReaderNotifications.h"

#include <QCoreApplication>
#include <cmath>

// The order matters: buildHeldControls must run before any button in m_controls is connected or
// given an image, and the notifications are observed last, when updateFocus can already use all
// the controls.
CvUIToolBar::CvUIToolBar(const QRectF &frame)
    : ui::View(frame)
    , m_slider(std::make_shared<ui::Slider>())
    , m_sliderLabel(std::make_shared<ui::Label>())
    , m_progressView(std::make_shared<ui::ProgressView>())
    , m_progressInfo(std::make_shared<ui::Label>())
    , m_layoutButton(ui::Button::buttonWithType(ui::Button::ButtonType::System))
    , m_contentsButton(ui::Button::buttonWithType(ui::Button::ButtonType::System))
{
    m_slider->setContinuous(true);
    // Each block looks its callback up when the event comes, so m_actions may be filled in after
    // construction, and an unset callback makes the control do nothing.
    m_slider->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.sliderChanged)
                m_actions.sliderChanged();
        },
        ui::ControlEventValueChanged);
    // Both endings of a drag count: a finger or pointer released off the slider reports touchUp
    // just as one released on it.
    m_slider->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.touchUp)
                m_actions.touchUp();
        },
        ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
    m_layoutButton->setTitle(QCoreApplication::translate("Localizable", "Layout"), ui::ControlStateNormal);
    m_layoutButton->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.layoutSwitch)
                m_actions.layoutSwitch();
        },
        ui::ControlEventTouchUpInside);
    m_contentsButton->setTitle(
        QCoreApplication::translate("Localizable", "MenuBookTOC"), ui::ControlStateNormal);
    m_contentsButton->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.showContents)
                m_actions.showContents();
        },
        ui::ControlEventTouchUpInside);
    // Hidden until a task has progress to show; layoutSubviews places both views but does not
    // reveal them.
    m_progressView->setHidden(true);
    m_progressInfo->setHidden(true);
    for (const ui::ViewPtr &child :
        { ui::ViewPtr(m_slider), ui::ViewPtr(m_sliderLabel), ui::ViewPtr(m_progressView),
            ui::ViewPtr(m_progressInfo), ui::ViewPtr(m_layoutButton), ui::ViewPtr(m_contentsButton) })
        addSubview(child);
    buildHeldControls();
    // Takes the callback as a pointer to a member of Actions, so that one block serves any button
    // whose action has no argument.
    const auto connect = [this](ui::Button &button, std::function<void()> Actions::*action) {
        button.addTarget(
            [this, action](ui::Control &, ui::Event *) {
                if (m_actions.*action)
                    (m_actions.*action)();
            },
            ui::ControlEventTouchUpInside);
    };
    connect(*m_controls.gobackBtn, &Actions::goBack);
    connect(*m_controls.goforwardBtn, &Actions::goForward);
    // Connected by hand because this action is given its button.
    m_controls.multiviewBtn->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.multiView)
                m_actions.multiView(m_controls.multiviewBtn.get());
        },
        ui::ControlEventTouchUpInside);
    connectToolActions();
    updateUI();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    center.addObserver(
        self, notif::kHighlightModeChanged, nullptr, [this](const fnd::Notification &) { updateFocus(); });
    center.addObserver(self, notif::kBrowseHistoryChanged, nullptr,
        [this](const fnd::Notification &notification) { browseHistoryChanged(notification.userInfo()); });
}

// Connects the tools in two ways: withSender passes the tapped button to the callback, plain
// passes nothing.
void CvUIToolBar::connectToolActions()
{
    // The block refers to the button object itself, not to its shared pointer, so the button does
    // not keep itself alive. A button replaced in m_controls later would have to be connected
    // again.
    const auto withSender = [this](ui::Button &button, std::function<void(ui::View *)> Actions::*action) {
        button.addTarget(
            [this, action, &button](ui::Control &, ui::Event *) {
                if (m_actions.*action)
                    (m_actions.*action)(&button);
            },
            ui::ControlEventTouchUpInside);
    };
    const auto plain = [this](ui::Button &button, std::function<void()> Actions::*action) {
        button.addTarget(
            [this, action](ui::Control &, ui::Event *) {
                if (m_actions.*action)
                    (m_actions.*action)();
            },
            ui::ControlEventTouchUpInside);
    };
    Controls &c = m_controls;
    withSender(*c.panHighlightBtn, &Actions::panHighlight);
    withSender(*c.textHighlightBtn, &Actions::textHighlight);
    withSender(*c.rectHighlightBtn, &Actions::rectHighlight);
    withSender(*c.lassoHighlightBtn, &Actions::scissorHighlight);
    plain(*c.pencilHighlightBtn, &Actions::pencilHighlight);
    plain(*c.doneBtn, &Actions::doneDraw);
    withSender(*c.lineBtn, &Actions::lineDraw);
    withSender(*c.penBtn, &Actions::penDraw);
    withSender(*c.brushBtn, &Actions::brushDraw);
    withSender(*c.eraserBtn, &Actions::eraserDraw);
    withSender(*c.paletteBtn, &Actions::palette);
    plain(*c.doneStudyBtn, &Actions::doneStudy);
    withSender(*c.width1Btn, &Actions::studyWidth1);
    withSender(*c.width2Btn, &Actions::studyWidth2);
    withSender(*c.width3Btn, &Actions::studyWidth3);
    plain(*c.commentBtn, &Actions::comment);
    plain(*c.undoBtn, &Actions::undo);
    plain(*c.redoBtn, &Actions::redo);
}

namespace {

// A custom button of the bar at `frame` with the touch interface's autoresizing `flags`.
std::shared_ptr<ui::Button> heldButton(ui::View &parent, const QRectF &frame, ui::AutoresizingMask flags)
{
    // Starts hidden: whoever owns the state decides when the button shows. The frame is in the
    // coordinates of `parent`, which may be the bar or one of the bars covering it.
    auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    button->setFrame(frame);
    button->setAutoresizingMask(flags);
    button->setHidden(true);
    parent.addSubview(button);
    return button;
}

// The bar's Done buttons: against the right edge, 10 points in.
void alignDone(ui::Button &done)
{
    done.setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Right);
    done.setContentEdgeInsets(ui::EdgeInsets { 0, 0, 0, 10 });
}

} // namespace

// The controls are placed for a bar 768 wide, 40 high (the bar takes that size when it has none
// yet); the pane's layout then sizes the bar and their autoresizing follows.
void CvUIToolBar::buildHeldControls()
{
    // The size must be set before the children are placed, because their autoresizing works from
    // the size the parent had at that moment.
    if (frame().isEmpty())
        setFrame(QRectF(0, 0, 768, 40));
    // A flexible left margin keeps a button's distance from the right edge: one at 660 in the
    // 768-point bar moves to 892 when the bar grows to 1000.
    const ui::AutoresizingMask left = ui::AutoresizingFlexibleLeftMargin;
    const ui::AutoresizingMask right = ui::AutoresizingFlexibleRightMargin;
    const ui::AutoresizingMask top = ui::AutoresizingFlexibleTopMargin;
    const ui::AutoresizingMask bottom = ui::AutoresizingFlexibleBottomMargin;
    Controls &c = m_controls;
    c.userBtn = heldButton(*this, QRectF(0, 0, 50, 40), top);
    // Shares its place with the back button added next; layoutSubviews keeps this one hidden, so
    // the two do not compete.
    c.browserBtn = heldButton(*this, QRectF(560, 0, 51, 40), left | bottom);
    c.gobackBtn = heldButton(*this, QRectF(560, 0, 51, 40), left | bottom);
    c.goforwardBtn = heldButton(*this, QRectF(610, 0, 51, 40), left | bottom);
    c.commentBtn = heldButton(*this, QRectF(718, 0, 51, 40), left | bottom);
    c.multiviewBtn = heldButton(*this, QRectF(660, 0, 51, 40), left | bottom);
    c.pageupBtn = heldButton(*this, QRectF(176, 0, 51, 40), right | bottom);
    c.pagedownBtn = heldButton(*this, QRectF(541, 0, 51, 40), left | bottom);
    c.undoBtn = heldButton(*this, QRectF(55, 0, 50, 40), right | top);
    c.redoBtn = heldButton(*this, QRectF(105, 0, 50, 40), right | top);
    // All five start at x 0. layoutSubviews spreads them out, since their start depends on whether
    // undo and redo show.
    for (auto *tool : { &c.panHighlightBtn, &c.textHighlightBtn, &c.rectHighlightBtn, &c.lassoHighlightBtn,
             &c.pencilHighlightBtn })
        *tool = heldButton(*this, QRectF(0, 0, 50, 40), ui::AutoresizingNone);

    // The underline of the current tool; its size here is provisional, as updateFocus sets the
    // frame.
    m_focusView = std::make_shared<ui::View>(QRectF(0, 0, 50, 2));
    m_focusView->setHidden(true);
    addSubview(m_focusView);
    // Makes a bar over the whole of this one. It is added after the tools and so lies in front of
    // them, replacing them while it shows.
    const auto coveringBar = [this] {
        auto bar = std::make_shared<ui::View>(bounds());
        bar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        bar->setHidden(true);
        addSubview(bar);
        return bar;
    };
    m_drawBar = coveringBar();
    c.doneBtn = heldButton(*m_drawBar, QRectF(708, 0, 60, 44), left);
    alignDone(*c.doneBtn);
    // The pens sit side by side from the left edge, at 0, 50, 100, 150 and 200.
    qreal x = 0;
    for (auto *pen : { &c.lineBtn, &c.penBtn, &c.brushBtn, &c.eraserBtn, &c.paletteBtn }) {
        *pen = heldButton(*m_drawBar, QRectF(x, 0, 50, 44), ui::AutoresizingNone);
        x += 50;
    }
    m_studyBar = coveringBar();
    c.doneStudyBtn = heldButton(*m_studyBar, QRectF(708, 0, 60, 44), left);
    alignDone(*c.doneStudyBtn);
    x = 0;
    for (auto *width : { &c.width1Btn, &c.width2Btn, &c.width3Btn }) {
        *width = heldButton(*m_studyBar, QRectF(x, 0, 50, 44), ui::AutoresizingNone);
        x += 50;
    }
    // The bars and their buttons show when the tool modes show them.
    for (const auto &bar : { m_drawBar, m_studyBar })
        for (const ui::ViewPtr &child : bar->subviews())
            child->setHidden(false);
    // Every button but Done shows only a picture: each names itself while the pointer rests on it.
    const std::pair<ui::Button *, const char *> names[] = {
        { c.userBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarAccount") },
        { c.browserBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuStudyResearch") },
        { c.gobackBtn.get(), QT_TRANSLATE_NOOP("Localizable", "Back") },
        { c.goforwardBtn.get(), QT_TRANSLATE_NOOP("Localizable", "Forward") },
        { c.commentBtn.get(), QT_TRANSLATE_NOOP("Localizable", "NoteMenuComment") },
        { c.multiviewBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MultiView") },
        { c.pageupBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarPreviousPage") },
        { c.pagedownBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarNextPage") },
        { c.undoBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuUndo") },
        { c.redoBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuRedo") },
        { c.panHighlightBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarPan") },
        { c.textHighlightBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarText") },
        { c.rectHighlightBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarRectangle") },
        { c.lassoHighlightBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarLasso") },
        { c.pencilHighlightBtn.get(), QT_TRANSLATE_NOOP("Localizable", "NoteMenuDraw") },
        { c.lineBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarLine") },
        { c.penBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarPen") },
        { c.brushBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarMarker") },
        { c.eraserBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarEraser") },
        { c.paletteBtn.get(), QT_TRANSLATE_NOOP("Localizable", "NoteMenuPalette") },
        { c.width1Btn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarThinStroke") },
        { c.width2Btn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarMediumStroke") },
        { c.width3Btn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarThickStroke") },
    };
    // The names are translated here, once, while the bar is built; updateUI does not renew them
    // when the theme changes.
    for (const auto &[button, key] : names)
        ui::ToolTip::setFor(*button, QCoreApplication::translate("Localizable", key));
}

// The one table of picture names, used by updateUI. The Done buttons are absent because they carry
// titles, and the stroke widths because their pictures are drawn.
QList<std::pair<ui::Button *, QString>> CvUIToolBar::buttonImages() const
{
    const Controls &c = m_controls;
    return { { c.lineBtn.get(), "horizontal50" }, { c.penBtn.get(), "pen50" },
        { c.brushBtn.get(), "chisel_tip_marker50" }, { c.eraserBtn.get(), "eraser50" },
        { c.paletteBtn.get(), "paint_palette50" }, { c.multiviewBtn.get(), "multiview50" },
        { c.gobackBtn.get(), "left50" }, { c.goforwardBtn.get(), "right50" },
        { c.commentBtn.get(), "comment50" }, { c.pagedownBtn.get(), "forward50" },
        { c.pageupBtn.get(), "back50" }, { c.undoBtn.get(), "undo50" }, { c.redoBtn.get(), "redo50" },
        { c.browserBtn.get(), "domain50" }, { c.panHighlightBtn.get(), "pan50" },
        { c.textHighlightBtn.get(), "texthighlight50" }, { c.rectHighlightBtn.get(), "recthighlight50" },
        { c.lassoHighlightBtn.get(), "lasso50" }, { c.pencilHighlightBtn.get(), "draw50" } };
}

// Dresses the controls for the current theme. willAppear calls it on each layout pass, so it
// returns early while the theme is unchanged.
void CvUIToolBar::updateUI()
{
    const QString theme = InterfaceTheme::currentTheme();
    if (!m_lastTheme.isNull() && theme == m_lastTheme)
        return;
    // A null m_lastTheme means the bar has not been dressed yet. A null theme is therefore stored
    // as an empty string, which is not null but compares equal to it, so the next call stops
    // early.
    m_lastTheme = theme.isNull() ? QStringLiteral("") : theme;
    const Controls &c = m_controls;
    // The pen kinds and the palette are marked while chosen.
    const QList<ui::Button *> selectable
        = { c.lineBtn.get(), c.penBtn.get(), c.brushBtn.get(), c.eraserBtn.get(), c.paletteBtn.get() };
    for (const auto &[button, name] : buttonImages()) {
        if (selectable.contains(button))
            setSimpleImageForSelect(*button, name);
        else
            setSimpleImage(*button, name);
    }
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    for (ui::Button *done : { c.doneBtn.get(), c.doneStudyBtn.get() }) {
        done->setTitle(QCoreApplication::translate("Localizable", "Done"), ui::ControlStateNormal);
        done->setTitleColor(toQColor(tint), ui::ControlStateNormal);
        done->setTitleColor(
            toQColor(RgbaColor::mix(tint, RgbaColor::white(), 0.3)), ui::ControlStateHighlighted);
    }
    const QColor bars = toQColor(RgbaColor::mix(
        InterfaceTheme::defaultBackgroundColor(), InterfaceTheme::defaultBookPageColor(), 0.5));
    m_drawBar->setBackgroundColor(bars);
    m_studyBar->setBackgroundColor(bars);
    m_focusView->setBackgroundColor(toQColor(tint));
    // The page label and the progress caption: centred, in the page colour on the tint's grey.
    const double grey = 0.299 * tint.red + 0.587 * tint.green + 0.114 * tint.blue;
    RgbaColor pageText = InterfaceTheme::defaultBookPageColor();
    // The text is forced opaque whatever the theme's page colour carries, while the label behind
    // it lets a fifth of the page through.
    pageText.alpha = 1.0;
    RgbaColor labelBack = RgbaColor::grey(grey);
    labelBack.alpha = 0.8;
    for (ui::Label *label : { m_sliderLabel.get(), m_progressInfo.get() }) {
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setTextColor(toQColor(pageText));
        label->setBackgroundColor(toQColor(labelBack));
    }
    // These must match the widths updateFocus compares with the reader's blurWidth; a changed
    // value there or here would leave the picture and the stroke apart.
    const qreal diameters[] = { 15, 20, 30 };
    ui::Button *widths[] = { c.width1Btn.get(), c.width2Btn.get(), c.width3Btn.get() };
    for (int i = 0; i < 3; ++i) {
        widths[i]->setImage(
            HighlightSwatchImages::getWidthImage(diameters[i], false), ui::ControlStateNormal);
        widths[i]->setImage(
            HighlightSwatchImages::getWidthImage(diameters[i], true), ui::ControlStateSelected);
    }
}

// The rectangle is in the bar's own coordinates, as layoutSubviews compares it with the label's
// frame. An unchanged one asks for no layout, so it can be set repeatedly at no cost.
void CvUIToolBar::setPageLabelKeepOut(const QRectF &rect)
{
    if (rect == m_pageLabelKeepOut)
        return;
    m_pageLabelKeepOut = rect;
    setNeedsLayout();
}

// The observer blocks hold a bare `this` and must go first. The palette menu is taken off its
// superview too, since dropping the reference held here would not remove it from the screen.
CvUIToolBar::~CvUIToolBar()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    if (m_paletteContextMenu)
        m_paletteContextMenu->removeFromSuperview();
    m_paletteContextMenu.reset();
}

// Width of the root view if it is loaded, else of the window, else of the bar itself while it is
// in no window. layoutSubviews compares it with 380 to recognise a narrow window.
qreal CvUIToolBar::windowWidth() const
{
    if (const ui::Window *w = window()) {
        if (ui::ViewController *root = w->rootViewController(); root && root->isViewLoaded())
            return root->view()->bounds().width();
        return w->bounds().width();
    }
    return bounds().width();
}

void CvUIToolBar::willAppear()
{
    willAppear(activeReader());
}

// Decides what shows for `reader`, which may be null: then the tools, the slider and both covering
// bars hide. It sets visibility, not positions, and layoutSubviews relies on its result for undo
// and redo.
void CvUIToolBar::willAppear(BookViewController *reader)
{
    Controls &c = m_controls;
    // Modes from 4 up are the drawing modes, which bring out the pen bar; blur mode brings out the
    // stroke widths. Either one hides the page slider.
    const bool drawing = reader && reader->highlightMode() >= 4;
    const bool studying = reader && reader->blurMode();
    m_drawBar->setHidden(!drawing);
    m_studyBar->setHidden(!studying);
    const bool pages = reader && reader->imageCount() > 0;
    m_slider->setHidden(!pages || drawing || studying);
    // The reader shows the page label while the page changes, and hides it again.
    if (!pages)
        m_sliderLabel->setHidden(true);
    m_layoutButton->setEnabled(pages);
    m_contentsButton->setEnabled(pages);
    c.pagedownBtn->setHidden(true);
    c.pageupBtn->setHidden(true);

    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    bool history = false;
    // Undo and redo show here only with the document alone on screen, a note that can be edited
    // and a bar at least 380 wide. Beside the notebook they stay hidden.
    if (workspace && workspace->displayMode() == StudyDisplayMode::DocumentOnly) {
        history = reader && reader->isNoteEditable(nullptr);
        if (bounds().width() < 380)
            history = false;
    }
    c.undoBtn->setHidden(!history);
    c.redoBtn->setHidden(!history);

    const bool book = reader && reader->currBook();
    c.panHighlightBtn->setHidden(!book);
    c.textHighlightBtn->setHidden(!book);
    const bool pdfTools = book && !reader->isEpub();
    // An EPUB offers the pan and text tools only, modes 0 and 1. A higher mode left from another
    // book falls back to 1, so that no hidden tool stays current.
    if (book && reader->isEpub() && reader->highlightMode() >= 2)
        reader->setHighlightMode(1);
    for (ui::Button *tool :
        { c.rectHighlightBtn.get(), c.lassoHighlightBtn.get(), c.pencilHighlightBtn.get() })
        tool->setHidden(!pdfTools);
    c.userBtn->setHidden(true);
    // Has to follow the fallback above: it reads the active reader's mode again, so a pen bar
    // shown for the mode just given up is hidden once more.
    updateFocus();
    updateUI();
}

// Marks the current tool, stroke, pen and palette from the active reader and the user defaults. It
// also runs alone when the highlight mode changes, which is why it sets the covering bars and the
// slider again.
void CvUIToolBar::updateFocus()
{
    Controls &c = m_controls;
    BookViewController *reader = activeReader();
    const double width = reader ? reader->blurWidth() : 0;
    const std::pair<ui::Button *, double> widths[]
        = { { c.width1Btn.get(), 15 }, { c.width2Btn.get(), 20 }, { c.width3Btn.get(), 30 } };
    // Exact comparison works because these are whole numbers; a reader with another width leaves
    // all three unmarked.
    for (const auto &[button, w] : widths)
        button->setSelected(reader && width == w);

    const qint64 mode = reader ? reader->highlightMode() : 0;
    ui::Button *tools[] = { c.panHighlightBtn.get(), c.textHighlightBtn.get(), c.rectHighlightBtn.get(),
        c.lassoHighlightBtn.get(), c.pencilHighlightBtn.get() };
    // The mode is clamped to the five tools: 7 picks the pencil at index 4, and -1 or no reader
    // picks the pan tool at index 0.
    const ui::Button *current = tools[mode >= 4 ? 4 : std::max<qint64>(mode, 0)];
    const QRectF f = current->frame();
    // The underline is inset 5 points on each side and sits near the button's foot. A tool at x
    // 105, 50 wide and 40 high, gives (110, 37, 40, 2). The tool's y is not added, so tools must
    // sit at the top of the bar.
    m_focusView->setFrame(QRectF(f.x() + 5, f.height() - 3, f.width() - 10, 2));
    m_focusView->setHidden(false);
    const bool drawing = mode >= 4;
    const bool studying = reader && reader->blurMode();
    m_drawBar->setHidden(!drawing);
    m_studyBar->setHidden(!studying);

    const fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // The eraser is stored apart from the pen, so the last pen is remembered while erasing. The
    // eraser wins: with it on, no pen is marked.
    const bool eraser = defaults.boolForKey(QStringLiteral("corvane_lasterasermode"));
    QString pen = defaults.stringForKey(QStringLiteral("corvane_lastpenmode"));
    // Nothing stored yet counts as the plain pen. Any other unknown name marks none of the three.
    if (pen.isEmpty())
        pen = QStringLiteral("pen");
    c.lineBtn->setSelected(!eraser && pen == QLatin1String("straight"));
    c.penBtn->setSelected(!eraser && pen == QLatin1String("pen"));
    c.brushBtn->setSelected(!eraser && pen == QLatin1String("brush"));
    c.eraserBtn->setSelected(eraser);

    // The palette counts as open for as long as m_paletteContextMenu is set, and Done then reads
    // "Close".
    const bool paletteOpen = m_paletteContextMenu != nullptr;
    c.paletteBtn->setSelected(paletteOpen);
    c.doneBtn->setTitle(
        QCoreApplication::translate("Localizable", paletteOpen ? "Close" : "Done"), ui::ControlStateNormal);
    const bool pages = reader && reader->imageCount() > 0;
    m_slider->setHidden(!pages || drawing || studying);
}

void CvUIToolBar::browseHistoryChanged(const QVariantMap &info)
{
    // A missing count reads as 0 and disables its button.
    m_controls.gobackBtn->setEnabled(info.value(QStringLiteral("count_back")).toLongLong() != 0);
    m_controls.goforwardBtn->setEnabled(info.value(QStringLiteral("count_forw")).toLongLong() != 0);
}

// Gives the palette and the slider's thumb precedence over the general search, in that order.
ui::View *CvUIToolBar::hitTest(const QPointF &point, const ui::Event *event)
{
    if (isHidden())
        return nullptr;
    // Tested first because the menu may lie outside the bar or over its controls. The menu itself
    // is returned, not one of its subviews.
    if (m_paletteContextMenu && m_paletteContextMenu->superview()) {
        const QPointF inPalette = convertPointTo(point, m_paletteContextMenu.get());
        if (m_paletteContextMenu->pointInside(inPalette, event))
            return m_paletteContextMenu.get();
    }
    // The slider is laid out from y -10 to 10, half above the bar, so its thumb is looked for
    // separately.
    if (!m_slider->isHidden() && m_slider->superview() == this) {
        const QRectF b = m_slider->bounds();
        const float a = m_slider->minimumValue();
        const float top = m_slider->maximumValue();
        // Centre of the thumb along the track. With a range of 1 to 101, a value of 51 and a width
        // of 768, x is 50 * 768 / 100 = 384. An empty range puts it at the left end and avoids
        // dividing by zero.
        const qreal x = top > a ? b.x() + (m_slider->value() - a) * b.width() / (top - a) : b.x();
        // A square as high as the slider, widened by 2 points: in the example, at height 20, it
        // spans 372 to 396. Points elsewhere on the track go on to the general search.
        const QRectF thumb = QRectF(x - b.height() / 2, b.y(), b.height(), b.height()).adjusted(-2, -2, 2, 2);
        const QPointF inSlider = convertPointTo(point, m_slider.get());
        if (thumb.contains(inSlider) && m_slider->hitTest(inSlider, event))
            return m_slider.get();
    }
    return ui::View::hitTest(point, event);
}

// Places what depends on the width alone, lets willAppear settle visibility, then places the tools
// and the buttons that depend on it.
void CvUIToolBar::layoutSubviews()
{
    const QRectF b = bounds();
    const qreal W = b.width();
    Controls &c = m_controls;
    m_sliderLabel->layer()->setCornerRadius(5);
    m_progressInfo->layer()->setCornerRadius(5);
    m_slider->setFrame(QRectF(0, -10, W, 20));
    // A height the view already has is kept; the style's value is used only while there is none.
    // The progress bar then sits directly on top of this bar.
    const qreal progressHeight
        = m_progressView->frame().height() > 0 ? m_progressView->frame().height() : m_style.barHeight;
    m_progressView->setFrame(QRectF(0, -progressHeight, W, progressHeight));

    const qreal window = windowWidth();
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    const bool besideNotebook = workspace && workspace->displayMode() == StudyDisplayMode::SideBySide;
    // The 100 points left free are those of undo and redo, 50 each, which stay within reach while
    // drawing. In a narrow window or beside the notebook the pen bar takes the full width.
    m_drawBar->setFrame(
        window >= 380 && !besideNotebook ? QRectF(b.x() + 100, b.y(), W - 100, b.height()) : b);

    // The desktop reports the pad idiom.
    const qreal pageInset = window < 380 ? 100 : (W > 600 ? 176 : 136);
    const auto placeX = [](ui::View &view, qreal x) {
        QRectF f = view.frame();
        f.moveLeft(x);
        view.setFrame(f);
    };
    placeX(*c.pageupBtn, pageInset);
    placeX(*c.pagedownBtn, W - pageInset - c.pagedownBtn->frame().width());
    placeX(*c.undoBtn, 0);
    placeX(*c.redoBtn, 50);

    const qreal labelHeight
        = m_sliderLabel->frame().height() > 0 ? m_sliderLabel->frame().height() : m_style.labelHeight;
    // The width scales with the bar, 172 points at 768 and 86 at 384, and the label is centred
    // above the slider.
    const qreal labelWidth = W * 172 / 768;
    QRectF label((W - labelWidth) / 2, -10 - labelHeight, labelWidth, labelHeight);
    // Tries right of the kept-out area first, then above it. At 768 the label spans 298 to 470:
    // with a gap of 8, an area ending at 350 moves it to 358, but one ending at 700 would need 880
    // and sends it above. An empty area intersects nothing and leaves it centred.
    if (label.intersects(m_pageLabelKeepOut)) {
        const qreal right = m_pageLabelKeepOut.right() + m_style.labelGap;
        if (right + labelWidth <= W)
            label.moveLeft(right);
        else
            label.moveBottom(m_pageLabelKeepOut.top() - m_style.labelGap);
    }
    m_sliderLabel->setFrame(label);
    const qreal infoWidth = W * 158 / 768;
    m_progressInfo->setFrame(QRectF((W - infoWidth) / 2, -38, infoWidth, 28));

    // Must come before the tools are placed, because the lines below read whether undo and redo
    // are hidden.
    willAppear();

    // The tools start at 5, or at 105 when both history buttons show, and follow in steps of 50.
    qreal x0 = 5;
    if (!c.undoBtn->isHidden())
        x0 += 50;
    if (!c.redoBtn->isHidden())
        x0 += 50;
    ui::Button *tools[] = { c.panHighlightBtn.get(), c.textHighlightBtn.get(), c.rectHighlightBtn.get(),
        c.lassoHighlightBtn.get(), c.pencilHighlightBtn.get() };
    for (int i = 0; i < 5; ++i)
        placeX(*tools[i], x0 + 50 * i);

    c.browserBtn->setHidden(true);
    // At 600 points or less the back and forward buttons give up their room, and the layout button
    // moves right into it.
    c.gobackBtn->setHidden(W <= 600);
    c.goforwardBtn->setHidden(W <= 600);
    c.commentBtn->setHidden(false);

    // The contents button follows the tools; the layout button ends before the history buttons
    // (before the layout menu's button when those hide).
    m_contentsButton->setFrame(
        QRectF(x0 + 250 + m_style.margin, 0, m_style.contentsButtonWidth, m_style.controlHeight));
    // Wide enough for the translated title with padding on both sides, but not below the style's
    // width, so a long translation grows the button to the left.
    const qreal buttonWidth = qMax(
        m_style.buttonWidth, m_layoutButton->sizeThatFits(b.size()).width() + 2 * m_style.titlePadding);
    const qreal layoutEnd = c.gobackBtn->isHidden() ? c.multiviewBtn->frame().x() : c.gobackBtn->frame().x();
    m_layoutButton->setFrame(QRectF(layoutEnd - buttonWidth, 0, buttonWidth, m_style.controlHeight));
    // Runs again although willAppear already called it: the tools have moved since, and the
    // underline takes its place from their frames.
    updateFocus();
}
