#pragma once
// The pointer shapes a view may ask for where the pointer is (the host widget shows them).
namespace ui {

enum class Cursor { Arrow, OpenHand, ClosedHand, ResizeLeftRight, ResizeUpDown, ResizeLeft };

} // namespace ui
