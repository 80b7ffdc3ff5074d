#pragma once
// The rename overlay of the hashtag editor: a pale veil over the whole window with a white box in
// place of the row's label, holding a field with the hashtag (TitleEditOverlay). When editing
// ends, the editor renames the row's hashtag to the field's text and the overlay goes.
// Thread contract: main thread only.
#include "library/TitleEditOverlay.h"

#include <QColor>
#include <QFont>
#include <QString>

class CvUIHashtagViewController;

class HashtagEditView : public TitleEditOverlay
{
public:
    explicit HashtagEditView(const QRectF &frame);

    // The hashtag of the row being renamed, taken when the overlay opens (the row's cell may be
    // reused meanwhile), and the editor (which outlives the overlay).
    QString hashtag;
    CvUIHashtagViewController *controller = nullptr;

    // Shows the field with `text` in `font` and `color` over `box` (window coordinates).
    void setUp(const QRectF &box, const QString &text, const QFont &font, const QColor &color);

protected:
    void finishEditing(const QString &text) override;
};
