#pragma once
// The one-finger pan by which the workspace and the reader pane follow a mouse drag on their
// dividers: it asks `delegate` whether it may begin and hands every change to `changed`.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/PanGestureRecognizer.h"

#include <functional>
#include <memory>

inline std::shared_ptr<ui::PanGestureRecognizer> makeDividerPan(
    ui::GestureRecognizerDelegate *delegate, std::function<void(ui::PanGestureRecognizer &)> changed)
{
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    pan->setMaximumNumberOfTouches(1);
    pan->setDelegate(delegate);
    pan->addTarget([changed = std::move(changed)](ui::GestureRecognizer &recognizer) {
        changed(static_cast<ui::PanGestureRecognizer &>(recognizer));
    });
    return pan;
}
