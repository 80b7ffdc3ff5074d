#pragma once
// A sideways swipe on a table row: the row's content slides with the pointer, and the distance at
// release decides. Beyond two thirds of the row's width either way the row goes (a delete mark
// covers it while a release would delete), past 20 points to the right it moves a level in, past
// 20 points to the left a level out, anything shorter changes nothing. Afterwards the content
// slides back into place. How far the pointer's drag slides the row is the table's choice.
// Thread contract: main thread only.
#include <QtGlobal>

namespace ui {
class View;
}

class RowSwipe
{
public:
    enum class Outcome { None, Indent, Outdent, Delete };

    static constexpr qreal kLevelDistance = 20;
    static constexpr double kReturnSeconds = 0.2;

    // What a release `slid` points to the right (negative: to the left) on a row `width` wide does.
    static Outcome outcomeAt(qreal slid, qreal width);
    static bool beyondDelete(qreal slid, qreal width)
    {
        return slid < -width * 2 / 3 || slid > width * 2 / 3;
    }

    // `content` moved `slid` points sideways from its place; `mark` (if any) shows while a release on
    // a row `width` wide would delete.
    static void slide(ui::View &content, ui::View *mark, qreal slid, qreal width);
    // How far `content` stands slid from its place now.
    static qreal slidOf(const ui::View &content);
    // `content` back in its place: gliding, or at once; `mark` (if any) hides.
    static void slideBack(ui::View &content, ui::View *mark);
    static void putBack(ui::View &content, ui::View *mark);
};
