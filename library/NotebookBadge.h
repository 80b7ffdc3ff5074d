#pragma once
// The small unframed badge the library's book rows show (a note count, a book's format): the
// theme's tint on the notebook colour, not touchable.
// Thread contract: main thread.
#include "platform/uikit/BadgeView.h"

#include <QString>

#include <memory>

std::shared_ptr<ui::BadgeView> notebookBadge(const QString &text, qreal scale);
