#pragma once
// Where a label's text lies: its frame narrowed equally on the left and right to the width its text
// takes (measured with the label's font and line breaks within its size), keeping its height. The
// grid cards take taps on their titles and tags only there.
// Thread contract: main thread only.
#include <QRectF>

namespace ui {
class Label;
}

QRectF labelTextZone(const ui::Label &label);
