#pragma once
// The count badge of the due flashcards beside a review command: white "%d" on the tint darkened by
// 15 % black, no frame line, no shine, at 0.8 scale; it takes no touches and keeps its distance to
// the right edge.
// Thread contract: main thread only (reads the theme).
#include <memory>

namespace ui {
class BadgeView;
}

std::shared_ptr<ui::BadgeView> makeDueCountBadge(int count);
