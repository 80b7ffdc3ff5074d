#pragma once
// Retyping a note's title or excerpt where a note card shows it. The overlay lies over the reader
// pane and holds a rounded text box at the text's place; when the box ends editing (Return in a
// title, a click on the overlay, focus moving elsewhere) the text goes back to the card that made
// the overlay, which stores it, and the overlay removes itself. It never writes the store.
// A title takes at most 250 characters, counted by the net growth of each change; an excerpt takes
// anything, line breaks included.
// Thread contract: main thread only.
#include "notes/TitleEditViewStyle.h"
#include "outline/DigestViewTitleEditor.h"
#include "platform/uikit/TextViewDelegate.h"
#include "platform/uikit/View.h"

#include <memory>

class CvBookNote;
class DigestView;
namespace ui {
class AlertController;
class TextView;
}

class TitleEditView : public ui::View, public ui::TextViewDelegate
{
public:
    // `frame`: the overlay (the reader pane's bounds); `boxRect`: the text box inside it.
    // `highlightMode`: edit the excerpt text instead of the title.
    TitleEditView(const QRectF &frame, const QRectF &boxRect, std::shared_ptr<CvBookNote> note,
        std::shared_ptr<DigestView> editor, bool highlightMode);
    ~TitleEditView() override;

    // Opens an overlay over the card's window with its box at `rect` (card coordinates), holding
    // the note's title (its excerpt with `highlightMode`) and editing; null without a window, where
    // the card's editing is over at once.
    static std::shared_ptr<TitleEditView> beginEdit(
        DigestView &card, const std::shared_ptr<CvBookNote> &note, const QRectF &rect, bool highlightMode);

    ui::TextView *textView() const { return m_textView.get(); }
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    const std::shared_ptr<DigestView> &editor() const { return m_editor; }
    bool highlightMode() const { return m_highlightMode; }
    // The length alert last shown, null when none.
    ui::AlertController *lengthAlert() const { return m_lengthAlert.get(); }

    bool textViewShouldChangeTextInRange(
        ui::TextView *textView, const ui::TextRange &range, const QString &text) override;
    void textViewDidEndEditing(ui::TextView *textView) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;

    const TitleEditViewStyle &style() const { return m_style; }

private:
    void showLengthAlert();

    const TitleEditViewStyle m_style;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<CvBookNote> m_note;
    std::shared_ptr<DigestView> m_editor;
    bool m_highlightMode;
    std::shared_ptr<ui::AlertController> m_lengthAlert;
};

// The card editor's title editor: opens a TitleEditView over a card. The card editor keeps one and
// sets it on the cards it shows (DigestView::setTitleEditor).
class CardTitleEditing final : public DigestViewTitleEditor
{
public:
    void beginTitleEdit(DigestView &card, const std::shared_ptr<CvBookNote> &note, const QRectF &rect,
        bool highlightMode) override;
};
