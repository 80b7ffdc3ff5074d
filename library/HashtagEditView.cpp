/*
 * Fills the rename overlay and, when editing ends, hands the editor the hashtag stored in the
 * overlay with the new text; without a controller the text is dropped.
 */
#include "library/HashtagEditView.h"

#include "library/CvUIHashtagViewController.h"
#include "platform/uikit/TextField.h"

HashtagEditView::HashtagEditView(const QRectF &frame)
    : TitleEditOverlay(frame)
{
}

void HashtagEditView::setUp(const QRectF &box, const QString &text, const QFont &font, const QColor &color)
{
    showField(box, text);
    textView()->setFont(font);
    textView()->setTextColor(color);
}

void HashtagEditView::finishEditing(const QString &text)
{
    if (controller)
        controller->renameHashtag(hashtag, text);
}
