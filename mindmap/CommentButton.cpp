/*
 * Builds a custom-type button with the frame its caller gives.
 */
#include "mindmap/CommentButton.h"

CommentButton::CommentButton(const QRectF &frame)
    : ui::Button(ui::Button::ButtonType::Custom, frame)
{
}
