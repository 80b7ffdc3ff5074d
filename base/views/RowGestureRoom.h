#pragma once
// The room a table keeps below its rows while a row gesture runs: a swiped or dragged row near the
// end can still be taken past it, and a row a gesture makes does not pull the table back. The room
// (1000 points of bottom inset) is held from the gesture's start and given up 0.4 s after its end;
// a new gesture within that time keeps it.
// Thread contract: main thread only.
#include <QtGlobal>

namespace ui {
class ScrollView;
}

class RowGestureRoom
{
public:
    static constexpr qreal kBottomRoom = 1000;
    static constexpr int kReleaseDelayMs = 400;

    // `table` outlives this.
    explicit RowGestureRoom(ui::ScrollView &table);
    ~RowGestureRoom();
    RowGestureRoom(const RowGestureRoom &) = delete;
    RowGestureRoom &operator=(const RowGestureRoom &) = delete;

    // The room below the rows, kept until releaseLater().
    void hold();
    // A pending release no longer happens; the inset stays as it is.
    void cancelRelease();
    // The inset goes back to none kReleaseDelayMs from now (a pending release starts over).
    void releaseLater();

private:
    ui::ScrollView &m_table;
};
