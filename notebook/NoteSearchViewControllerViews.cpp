// The notebook pane's view tree, made once in a 650 x 850 canvas that the workspace then resizes
// (each view follows its autoresizing flags), and its looks from the current theme.
#include "notebook/NoteSearchViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "base/views/UIButtonUIEx.h"
#include "mindmap/MindMapScrollView.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ToolTip.h"
#include "review/FlashcardsSettingController.h"

namespace {

// Builds the pane's views in code and dresses them. loadView makes the root and has the top bar,
// the containers and the tool bar built into it, in that order; viewDidLoad then restores the
// saved view mode, adds the status strip and the dividing lines, and calls updateUIStatus for
// colours, pictures and titles. The views are shared through m_views, and later steps use them
// without null tests, so each must exist before the step that touches it. RefreshTheme repeats the
// dressing without building anything again.
constexpr ui::AutoresizingMask kW = ui::AutoresizingFlexibleWidth;
constexpr ui::AutoresizingMask kH = ui::AutoresizingFlexibleHeight;
// A flag names what may stretch, so the side left out is the one held: kL lets the left margin
// grow and keeps a view at the right edge, and kT keeps it at the bottom. A mask of 0 holds a view
// at the top left in its built size.
constexpr ui::AutoresizingMask kL = ui::AutoresizingFlexibleLeftMargin;
constexpr ui::AutoresizingMask kR = ui::AutoresizingFlexibleRightMargin;
constexpr ui::AutoresizingMask kT = ui::AutoresizingFlexibleTopMargin;
constexpr ui::AutoresizingMask kB = ui::AutoresizingFlexibleBottomMargin;

// Without an action no target is added at all. The parent's subviews and the returned pointer both
// refer to the button, which lies above the siblings added before it.
std::shared_ptr<ui::Button> addButton(
    ui::View &parent, const QRectF &frame, unsigned mask, std::function<void()> action = {})
{
    auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    button->setFrame(frame);
    button->setAutoresizingMask(ui::AutoresizingMask(mask));
    if (action)
        button->addTarget([action = std::move(action)](ui::Control &, ui::Event *) { action(); },
            ui::ControlEventTouchUpInside);
    parent.addSubview(button);
    return button;
}

std::shared_ptr<ui::View> addView(ui::View &parent, const QRectF &frame, unsigned mask)
{
    auto view = std::make_shared<ui::View>(frame);
    view->setAutoresizingMask(ui::AutoresizingMask(mask));
    parent.addSubview(view);
    return view;
}

// Reads the whole style, changes one field and writes it back, so the rest of the style is kept.
void setTitleFontSize(ui::Button &button, qreal size)
{
    ui::ButtonStyle style = button.style();
    style.titleFontSize = size;
    button.setStyle(style);
}

} // namespace

// Hands out bare pointers that m_views owns; they are null until buildToolBar has run.
std::array<ui::Button *, 9> NotebookPaneViews::selectionTools() const
{
    return { hideBtn.get(), deleteBtn.get(), copytoBtn.get(), cutBtn.get(), linkBtn.get(), regroupBtn.get(),
        mergeBtn.get(), tagBtn.get(), colorBtn.get() };
}

// The order matters twice: buildToolBar gives tooltips to buttons that buildTopBar makes, and what
// is added later lies on top.
void NoteSearchViewController::loadView()
{
    auto root = std::make_shared<ui::View>(m_style.canvas);
    root->setAutoresizingMask(kW | kH);
    setView(root);
    buildTopBar(*root);
    buildToolBar(*root);
}

void NoteSearchViewController::buildTopBar(ui::View &root)
{
    NotebookPaneViews &v = m_views;
    const qreal w = m_style.canvas.width();
    const qreal h = m_style.canvas.height();
    v.searchBarBackView = addView(root, QRectF(0, 0, w, m_style.topBarHeight), kW | kB);
    // In the 650 x 850 canvas this is 850 - 110 = 740 high, the height buildContainers works from.
    v.containerView = addView(root, QRectF(0, m_style.containerTop, w, h - 110), kW | kH);
    // Called once the container has its frame, because the children are placed from its bounds.
    buildContainers(*v.containerView);

    // Both controls take the same frame, one with two segments and one with the third for the
    // hybrid view. Each reports to its own method.
    const QRectF modeFrame(0, m_style.modeControlY, w, m_style.modeControlHeight);
    v.segControl = std::make_shared<FUISegmentedControl>(
        QStringList { localized("Outline"), localized("MindMap") }, modeFrame);
    v.segControl->addTarget(
        [this](ui::Control &, ui::Event *) { switchView(); }, ui::ControlEventValueChanged);
    root.addSubview(v.segControl);
    v.segControlHybrid = std::make_shared<FUISegmentedControl>(
        QStringList { localized("Outline"), localized("MindMap"), localized("Hybrid") }, modeFrame);
    v.segControlHybrid->addTarget(
        [this](ui::Control &, ui::Event *) { switchViewHybrid(); }, ui::ControlEventValueChanged);
    root.addSubview(v.segControlHybrid);

    // Buttons whose commands are not built yet carry no action: they show, and do nothing.
    v.extendBtn = addButton(root, QRectF(615, 41, 35, 30), kL, [this] { extend(); });
    v.booksBtn = addButton(root, QRectF(5, 41, 35, 30), kR);
    // Spans 610 to 645 and so overlaps extendBtn, which spans 615 to 650; added later, it lies on
    // top. viewDidLoad starts it hidden.
    v.hiddenNotesBtn
        = addButton(root, QRectF(610, 41, 35, 30), kL, [this] { viewHidden(m_views.hiddenNotesBtn.get()); });
    // Ends at 40 + 757 = 797, which leaves 53 points below it in the built canvas. When shown it
    // lies above the containers and the mode controls, but below the buttons added after it.
    v.forumContainer = addView(root, QRectF(0, 40, w, 757), kW | kH);
    v.forumContainer->setHidden(true);
    // The action finds the button through m_views when clicked. Capturing the shared pointer
    // instead would make the button hold a reference to itself and never be freed.
    v.gobackBtn = addButton(root, QRectF(0, 0, 50, 40), 0, [this] { goBack(m_views.gobackBtn.get()); });
    v.shareBtn
        = addButton(root, QRectF(550, 0, 50, 40), kL, [this] { actionNotebook(m_views.shareBtn.get()); });
    v.goBookBtn = addButton(root, QRectF(600, 0, 50, 40), kL, [this] { goBook(m_views.goBookBtn.get()); });
    v.flashcardsBtn
        = addButton(root, QRectF(609, 9, 32, 32), kL, [this] { flashcards(m_views.flashcardsBtn.get()); });
}

void NoteSearchViewController::buildToolBar(ui::View &root)
{
    NotebookPaneViews &v = m_views;
    const qreal y = m_style.canvas.height() - m_style.toolBarHeight;
    // Makes a 50 x 40 button on the bar's line. The command is told which button sent it through a
    // bare pointer, as a shared one held in the button's own target would keep the button alive
    // for good.
    const auto tool
        = [&](qreal x, unsigned mask, void (NoteSearchViewController::*run)(ui::View *) = nullptr) {
              auto button = addButton(root, QRectF(x, y, 50, 40), mask);
              if (run) {
                  ui::Button *sender = button.get();
                  button->addTarget([this, run, sender](ui::Control &, ui::Event *) { (this->*run)(sender); },
                      ui::ControlEventTouchUpInside);
              }
              return button;
          };
    v.editmenuBtn = tool(0, kR | kT, &NoteSearchViewController::editMenu);
    v.editBtn = addButton(root, QRectF(550, y, 100, 40), kL | kT, [this] { edit(); });
    v.editBtn->setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Right);
    // Holds only until viewDidLoad, which sets the right inset to 5.
    v.editBtn->setContentEdgeInsets({ 0, 0, 0, 10 });
    // From here each tool sits 44 points left of the one before, from 542 down to 190. As they are
    // 50 wide, neighbours overlap by 6 points, and the one added later, on the left, lies on top
    // there.
    v.hideBtn = tool(542, kL | kT, &NoteSearchViewController::hide);
    v.deleteBtn = tool(498, kL | kT, &NoteSearchViewController::multidel);
    v.copytoBtn = tool(454, kL | kT, &NoteSearchViewController::multicopy);
    v.cutBtn = tool(410, kL | kT, &NoteSearchViewController::cutnote);
    v.linkBtn = tool(366, kL | kT, &NoteSearchViewController::copylink);
    v.regroupBtn = tool(322, kL | kT, &NoteSearchViewController::regroup);
    v.mergeBtn = tool(278, kL | kT, &NoteSearchViewController::multimerge);
    v.tagBtn = tool(234, kL | kT, &NoteSearchViewController::multitag);
    v.colorBtn = tool(190, kL | kT, &NoteSearchViewController::multicolor);
    // These keep to the left edge, 50 points apart: undo at 0, redo at 50, new group at 100, sort
    // at 150 and import at 200. Undo takes the same place as editmenuBtn, which updateUIStatus
    // hides.
    v.undoBtn = tool(0, kT, &NoteSearchViewController::undo);
    v.redoBtn = tool(50, kT, &NoteSearchViewController::redo);
    v.newgroupBtn = tool(100, kT, &NoteSearchViewController::newGroup);
    v.importBtn = addButton(root, QRectF(200, y, 50, 40), kT, [this] { import(m_views.importBtn.get()); });
    v.sortBtn = tool(150, kT, &NoteSearchViewController::sortMenu);

    // Centred, as 215 + 220 + 215 = 650; with both margins and the width flexible, a change of
    // width is shared among the three.
    v.topicLabel = std::make_shared<ui::Label>(QRectF(215, 0, 220, 40));
    v.topicLabel->setAutoresizingMask(ui::AutoresizingMask(kL | kW | kR));
    v.topicLabel->setTextAlignment(ui::TextAlignment::Center);
    v.topicLabel->setFont(ui::Font::systemFont(15));
    v.topicLabel->setBackgroundColor(Qt::transparent);
    root.addSubview(v.topicLabel);

    // The bars' buttons show pictures only: each names itself while the pointer rests on it.
    const std::pair<ui::Button *, const char *> names[] = {
        { v.extendBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarWiden") },
        { v.booksBtn.get(), QT_TRANSLATE_NOOP("Localizable", "Search") },
        { v.hiddenNotesBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarHiddenNotes") },
        { v.gobackBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarNotebooks") },
        { v.shareBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarExport") },
        { v.goBookBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuBookMode") },
        { v.flashcardsBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuFlashcardsMode") },
        { v.editmenuBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarMore") },
        { v.hideBtn.get(), QT_TRANSLATE_NOOP("Localizable", "Hide") },
        { v.deleteBtn.get(), QT_TRANSLATE_NOOP("Localizable", "NoteMenuDelete") },
        { v.copytoBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuEditCloneNote") },
        { v.cutBtn.get(), QT_TRANSLATE_NOOP("Localizable", "CutNote") },
        { v.linkBtn.get(), QT_TRANSLATE_NOOP("Localizable", "LinkNote") },
        { v.regroupBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuEditGroupNotes") },
        { v.mergeBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuEditMergeNotes") },
        { v.tagBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuEditTagNote") },
        { v.colorBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuEditColorNote") },
        { v.undoBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuUndo") },
        { v.redoBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuRedo") },
        { v.newgroupBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarNewGroup") },
        { v.importBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ImportNotesTitle") },
        { v.sortBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarSort") },
    };
    // Dereferences every button in the table, so all of them must be built by now. The texts are
    // looked up here once and are not renewed by updateUIStatus.
    for (const auto &[button, key] : names)
        ui::ToolTip::setFor(*button, localized(key));
}

// Fills the container with the focus bar, the outline's page and the map's page. Positions come
// from the container's bounds, 650 x 740 when built.
void NoteSearchViewController::buildContainers(ui::View &container)
{
    NotebookPaneViews &v = m_views;
    const qreal w = container.bounds().width();
    const qreal h = container.bounds().height();
    v.focusContainer = addView(container, QRectF(0, 0, w, m_style.focusBarHeight), kW);
    // The outline's and the map's containers fill the same rectangle, the map's on top, and both
    // lie above the focus bar.
    v.outlineContainer = addView(container, QRectF(0, 0, w, h), kW | kH);
    v.mindmapContainer = addView(container, QRectF(0, 0, w, h), kW | kH);

    v.focusButton = addButton(*v.focusContainer, QRectF(0, 30, w, 60), kW | kH, [this] { focusClick(); });
    setTitleFontSize(*v.focusButton, 20);
    // The sender's tag picks the target, as the bar sets it on each pass.
    const auto ancestorClick
        = [this](int k) { return [this, k] { focusAncestorClick(m_views.focusAncestorButtons[k]->tag()); }; };
    v.focusAncestorButtons[0] = addButton(*v.focusContainer, QRectF(0, 0, 60, 30), 0, ancestorClick(0));
    setTitleFontSize(*v.focusAncestorButtons[0], 14);
    // The first button is 60 wide and the others 80, with gaps of 10: k = 1 starts at 70, k = 2 at
    // 160, k = 3 at 250.
    for (int k = 1; k < int(v.focusAncestorButtons.size()); ++k) {
        v.focusAncestorButtons[k]
            = addButton(*v.focusContainer, QRectF(70 + 90 * (k - 1), 0, 80, 30), 0, ancestorClick(k));
        setTitleFontSize(*v.focusAncestorButtons[k], 12);
    }

    const qreal s = m_style.roundButtonSize;
    const qreal bottom = h - 74; // 666 in the built canvas
    const qreal right = w - s;
    ui::View &outline = *v.outlineContainer;
    // The round backs are added before the buttons that share their frames, so the discs lie
    // behind the titles. Indent and outdent stand 90 and 180 points left of the select-all button.
    v.selallBack = addView(outline, QRectF(right, bottom, s, s), kL | kT);
    v.indentBack = addView(outline, QRectF(right - 90, bottom, s, s), kL | kT);
    v.outdentBack = addView(outline, QRectF(right - 180, bottom, s, s), kL | kT);
    v.selallBtn = addButton(
        outline, QRectF(right, bottom, s, s), kL | kT, [this] { selall(m_views.selallBtn.get()); });
    v.indentBtn
        = addButton(outline, QRectF(right - 90, bottom, s, s), kL | kT, [this] { multiIndent(nullptr); });
    v.outdentBtn
        = addButton(outline, QRectF(right - 180, bottom, s, s), kL | kT, [this] { multiOutdent(nullptr); });

    ui::View &map = *v.mindmapContainer;
    v.shiftBack = addView(map, QRectF(0, bottom, s, s), kT);
    v.snippetBack = addView(map, QRectF(right, bottom, s, s), kL | kT);
    // The arrange button and its back stay at the top left corner, the others at the bottom.
    v.arrangeBack = addView(map, QRectF(0, 0, s, s), kB);
    v.emptyBtn = addButton(map, QRectF(0, bottom, s, s), kT, [this] { empty(nullptr); });
    v.snippetBtn = addButton(map, QRectF(right, bottom, s, s), kL | kT);
    v.arrangeBtn = addButton(map, QRectF(0, 0, s, s), kB, [this] { arrage(nullptr); });
    for (ui::Button *round : { v.emptyBtn.get(), v.selallBtn.get(), v.indentBtn.get(), v.outdentBtn.get(),
             v.snippetBtn.get(), v.arrangeBtn.get() })
        setTitleFontSize(*round, 15);

    // Centred over the map, as 175 + 300 + 175 = 650.
    auto holder = addView(map, QRectF(175, 5, 300, 32), kL | kR | kB);
    // Lets touches on the holder and its label go through to the map beneath.
    holder->setUserInteractionEnabled(false);
    v.floatBtnView = std::make_shared<ui::Label>(QRectF(110, 0, 100, 32));
    v.floatBtnView->setAutoresizingMask(ui::AutoresizingMask(kL | kR));
    holder->addSubview(v.floatBtnView);
    // Added to the map's container itself and not to the holder; centred as 275 + 100 + 275 = 650.
    v.tooltipView = std::make_shared<ui::Label>(QRectF(275, 117, 100, 24));
    v.tooltipView->setAutoresizingMask(ui::AutoresizingMask(kL | kR | kB));
    map.addSubview(v.tooltipView);
    QColor dark(Qt::black);
    dark.setAlphaF(0.8);
    for (ui::Label *hint : { v.floatBtnView.get(), v.tooltipView.get() }) {
        hint->setTextColor(Qt::white);
        hint->setBackgroundColor(dark);
        hint->setTextAlignment(ui::TextAlignment::Center);
    }
    v.tooltipView->setFont(ui::Font::boldSystemFont(14));
    v.floatBtnView->setFont(ui::Font::boldSystemFont(17));
}

// Runs after loadView and relies on the views made there.
void NoteSearchViewController::viewDidLoad()
{
    NotebookPaneViews &v = m_views;
    m_flashcardsSettingController = std::make_shared<FlashcardsSettingController>();
    m_flashcardsSettingController->setCommands(this);
    const fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    m_mixMode = defaults.boolForKey(kNoteViewMixModeKey);
    // Any stored value other than 0 counts as the map, so the index stays within the two segments.
    const int index = defaults.integerForKey(kNoteViewModeKey) != 0 ? 1 : 0;
    v.segControl->setSelectedSegmentIndex(index);
    // Segment 2 exists in the hybrid control alone. With the map stored and the mix mode on,
    // segControl shows 1 and segControlHybrid shows 2.
    v.segControlHybrid->setSelectedSegmentIndex(m_mixMode ? 2 : index);

    ui::View &root = *view();
    // Placed just above the pane's top edge, its bottom touching y = 0, and hidden as well.
    v.statusView
        = addView(root, QRectF(0, -m_style.statusHeight, root.bounds().width(), m_style.statusHeight), kW);
    v.statusView->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    v.statusView->setHidden(true);

    v.floatBtnView->layer()->setCornerRadius(15);
    v.floatBtnView->setText(localized("FloatMindNote"));
    v.tooltipView->setText(localized("AddChildMindNote"));
    v.floatBtnView->setHidden(true);
    v.tooltipView->setHidden(true);

    ui::View &container = *v.containerView;
    const qreal cw = container.bounds().width();
    // The three lines must be made before updateUIStatus is called below, as it colours them
    // first.
    v.lineViewH = addView(container, QRectF(0, 0, cw, 1), kW);
    v.lineViewH2 = addView(container, QRectF(0, container.bounds().height() - 1, cw, 1), kW | kT);
    // Carries no flags, so it does not follow a resize by itself and must be given its frame
    // elsewhere.
    v.lineViewV = addView(root, QRectF(0, 0, 1, 1), 0);

    // The edit button's title ends 5 points from the pane's right edge.
    v.editBtn->setContentEdgeInsets({ 0, 0, 0, 5 });
    // Gives the tools whose titles are coloured in updateUIStatus, and the colour button, a
    // smaller title.
    for (ui::Button *b : { v.colorBtn.get(), v.tagBtn.get(), v.regroupBtn.get(), v.mergeBtn.get() })
        setTitleFontSize(*b, 14);
    v.hiddenNotesBtn->setHidden(true);
    updateUIStatus();
}

// Takes every colour from the theme as it is now. It sets properties and adds no views, so it can
// run again on each change of theme.
void NoteSearchViewController::updateUIStatus()
{
    NotebookPaneViews &v = m_views;
    const QColor sidebar = toQColor(InterfaceTheme::defaultSidebarColor());
    const QColor text = toQColor(InterfaceTheme::defaultTextColor());
    const QColor background = toQColor(InterfaceTheme::defaultBackgroundColor());
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    const QColor highlighted = FlatUIKit::mix(tint, Qt::white, 0.3);
    v.lineViewH->setBackgroundColor(FlatUIKit::mix(sidebar, text, 0.95));
    v.lineViewH2->setBackgroundColor(FlatUIKit::mix(sidebar, text, 0.95));
    v.lineViewV->setBackgroundColor(FlatUIKit::mix(background, text, 0.9));

    v.segControl->setTitle(localized("Outline"), 0);
    v.segControl->setTitle(localized("MindMap"), 1);
    v.segControlHybrid->setTitle(localized("Outline"), 0);
    v.segControlHybrid->setTitle(localized("MindMap"), 1);
    v.segControlHybrid->setTitle(localized("Hybrid"), 2);

    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    // Without a workspace this is false, and the extend button then gets the minimize250 picture,
    // as it does outside the side-by-side mode.
    const bool besideDocument = workspace && workspace->displayMode() == StudyDisplayMode::SideBySide;
    const std::pair<ui::Button *, const char *> tinted[] = { { v.undoBtn.get(), "undo50" },
        { v.redoBtn.get(), "redo50" }, { v.editmenuBtn.get(), "menu50" }, { v.sortBtn.get(), "settings2" },
        { v.booksBtn.get(), "search36" }, { v.hiddenNotesBtn.get(), "hide40" },
        { v.extendBtn.get(), besideDocument ? "maximize250" : "minimize250" },
        { v.colorBtn.get(), "paint_palette50" }, { v.tagBtn.get(), "tag50" }, { v.mergeBtn.get(), "merge50" },
        { v.regroupBtn.get(), "group64" }, { v.linkBtn.get(), "link50" }, { v.cutBtn.get(), "cut50" },
        { v.copytoBtn.get(), "copy50" }, { v.deleteBtn.get(), "trash50" }, { v.hideBtn.get(), "hide50" },
        { v.outdentBtn.get(), "IndentLeft50" }, { v.indentBtn.get(), "IndentRight50" },
        { v.newgroupBtn.get(), "plus50" }, { v.importBtn.get(), "download50" } };
    for (const auto &[button, name] : tinted)
        setSimpleImage(*button, QString::fromLatin1(name));
    // Both are hidden on each pass, so code that shows one of them would be undone by the next
    // change of theme.
    v.editmenuBtn->setHidden(true);
    v.booksBtn->setHidden(true);
    // The four buttons of the top row get their pictures through the variant for dark backgrounds
    // instead of the one used above.
    const std::pair<ui::Button *, const char *> dark[]
        = { { v.gobackBtn.get(), "menu50" }, { v.shareBtn.get(), "upload50" },
              { v.flashcardsBtn.get(), "flashcards50" }, { v.goBookBtn.get(), "literature50" } };
    for (const auto &[button, name] : dark)
        setSimpleImageForDarkBackground(*button, QString::fromLatin1(name));
    v.snippetBtn->setImage(ui::Image::imageNamed(QStringLiteral("pinchvmin50")).imageWithTintColor(tint),
        ui::ControlStateNormal);

    v.emptyBtn->setTitle(localized("Empty"), ui::ControlStateNormal);
    v.arrangeBtn->setTitle(localized("Arrange"), ui::ControlStateNormal);
    v.editBtn->setTitle(localized("MultiEdit"), ui::ControlStateNormal);
    v.topicLabel->setTextColor(toQColor(InterfaceTheme::defaultTitleTextColor()));
    const QColor disabled = toQColor(InterfaceTheme::defaultDisableColor());
    // These are the buttons that can show a title; the disabled colour matters for merge, regroup
    // and tag, which updateSelectionTools switches off.
    for (ui::Button *b : { v.selallBtn.get(), v.emptyBtn.get(), v.arrangeBtn.get(), v.regroupBtn.get(),
             v.mergeBtn.get(), v.tagBtn.get(), v.editBtn.get() }) {
        b->setTitleColor(tint, ui::ControlStateNormal);
        b->setTitleColor(highlighted, ui::ControlStateHighlighted);
        b->setTitleColor(disabled, ui::ControlStateDisabled);
    }
    QColor white(Qt::white);
    for (ui::View *back : { v.shiftBack.get(), v.outdentBack.get(), v.indentBack.get(), v.selallBack.get(),
             v.arrangeBack.get(), v.snippetBack.get() }) {
        // The backs are square, so half the width as radius makes them circles.
        back->layer()->setCornerRadius(back->bounds().width() / 2);
        // The alpha is set anew for each back, as the one colour is reused through the loop: 0.7
        // behind the snippet button and 0.9 behind the rest.
        white.setAlphaF(back == v.snippetBack.get() ? 0.7 : 0.9);
        back->setBackgroundColor(white);
    }
    v.searchBarBackView->setBackgroundColor(toQColor(InterfaceTheme::defaultRidovezuzeColor()));
    v.focusContainer->setBackgroundColor(toQColor(InterfaceTheme::defaultBookHeaderColor()));

    v.focusButton->setTitleColor(tint, ui::ControlStateNormal);
    v.focusButton->setTitleColor(highlighted, ui::ControlStateHighlighted);
    v.focusButton->setContentEdgeInsets({ 8, 15, 8, 15 });
    // The focus title may wrap to two lines, while the ancestors' titles below keep to one and are
    // cut off at the end.
    v.focusButton->titleLabel()->setNumberOfLines(2);
    for (const auto &ancestor : v.focusAncestorButtons) {
        ancestor->setTitleColor(tint, ui::ControlStateNormal);
        ancestor->setTitleColor(highlighted, ui::ControlStateHighlighted);
        ancestor->setContentEdgeInsets({ 5, 15, 5, 0 });
        ancestor->titleLabel()->setNumberOfLines(1);
        ancestor->titleLabel()->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    }
}

// Needs a pane whose viewDidLoad has run, as the status strip and the lines are used without a
// test. The outline and the map may be missing.
void NoteSearchViewController::RefreshTheme()
{
    clearCache();
    NotebookPaneViews &v = m_views;
    // Set here because updateUIStatus leaves the status strip alone. The strip was built in the
    // plain notebook colour and becomes a mix with the sidebar colour from the first change of
    // theme on.
    v.statusView->setBackgroundColor(FlatUIKit::mix(toQColor(InterfaceTheme::defaultSidebarColor()),
        toQColor(InterfaceTheme::defaultNotebookColor()), 0.8));
    v.searchBarBackView->setBackgroundColor(toQColor(InterfaceTheme::defaultRidovezuzeColor()));
    updateViewStatus();
    updateUIStatus();
    // Empties the outline's cached images, so none drawn under the earlier theme is taken from
    // there again.
    if (m_noteTableView)
        m_noteTableView->imageCache().clear();
    if (m_noteMindMap)
        m_noteMindMap->refreshFromDB(false);
}
