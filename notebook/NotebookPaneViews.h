#pragma once
// The view tree of the notebook pane, made once when its view loads: the top bar and its buttons,
// the two mode controls, the container of the focus bar, outline and map, the bottom tool bar, the
// round tool buttons over the outline and the map, the hint labels the map shows, the status strip
// and the divider lines. The pane owns the tree through its view; these are its handles, null
// until the view is loaded. The outline and the map themselves come and go with the display mode
// and are not part of it.
// Thread contract: main thread only.
#include <array>
#include <memory>

class FUISegmentedControl;
namespace ui {
class Button;
class Label;
class View;
} // namespace ui

struct NotebookPaneViews
{
    using ButtonPtr = std::shared_ptr<ui::Button>;
    using ViewPtr = std::shared_ptr<ui::View>;

    // Top bar.
    ViewPtr searchBarBackView;
    std::shared_ptr<ui::Label> topicLabel;
    ButtonPtr gobackBtn, shareBtn, goBookBtn, flashcardsBtn, extendBtn, booksBtn, hiddenNotesBtn;
    // Mode controls: outline and map; outline, map and both.
    std::shared_ptr<FUISegmentedControl> segControl, segControlHybrid;

    // The containers: the focus bar above the outline and the map.
    ViewPtr containerView, focusContainer, outlineContainer, mindmapContainer, forumContainer;
    ButtonPtr focusButton;
    // The whole notebook (0) and up to nine ancestors of the focus note (1 ... 9).
    std::array<ButtonPtr, 10> focusAncestorButtons;

    // Bottom tool bar.
    ButtonPtr undoBtn, redoBtn, newgroupBtn, sortBtn, importBtn, editBtn, editmenuBtn;
    // The nine selection tools of the edit mode.
    ButtonPtr hideBtn, deleteBtn, copytoBtn, cutBtn, linkBtn, regroupBtn, mergeBtn, tagBtn, colorBtn;

    // Round tool buttons over the outline and the map, each on a round back of the same frame.
    ButtonPtr emptyBtn, selallBtn, indentBtn, outdentBtn, snippetBtn, arrangeBtn;
    ViewPtr shiftBack, selallBack, indentBack, outdentBack, snippetBack, arrangeBack;

    // Hints the map shows while a node is dragged.
    std::shared_ptr<ui::Label> floatBtnView, tooltipView;

    ViewPtr statusView, lineViewH, lineViewH2, lineViewV;

    // The nine selection tools, in tool bar order from the right.
    std::array<ui::Button *, 9> selectionTools() const;
};
