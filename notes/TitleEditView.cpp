/*
 * Lays a clear overlay with one text box over a card's window and hands the retyped title or
 * excerpt back to the card. beginEdit builds the overlay, fills the box and gives it focus; from
 * then on the text view's delegate calls and touches drive it. Return in a title and a click on
 * the overlay both make the box give up focus, and textViewDidEndEditing then passes the text to
 * the card, tells it that editing is over and removes the overlay.
 */
#include "notes/TitleEditView.h"

#include "base/Localized.h"
#include "model/CvBookNote.h"
#include "model/NoteTextEdit.h"
#include "outline/DigestView.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"

TitleEditView::TitleEditView(const QRectF &frame, const QRectF &boxRect, std::shared_ptr<CvBookNote> note,
    std::shared_ptr<DigestView> editor, bool highlightMode)
    : ui::View(frame)
    , m_textView(std::make_shared<ui::TextView>(boxRect))
    , m_note(std::move(note))
    , m_editor(std::move(editor))
    , m_highlightMode(highlightMode)
{
    setBackgroundColor(m_style.overlay);
    m_textView->layer()->setCornerRadius(m_style.cornerRadius);
    m_textView->layer()->setBorderWidth(m_style.borderWidth);
    m_textView->layer()->setBorderColor(m_style.border);
    m_textView->setBackgroundColor(m_style.boxBackground);
    m_textView->setFont(m_highlightMode
            ? ui::Font::fontWithNameOrSystem(QLatin1String(m_style.excerptFontName), m_style.excerptFontSize)
            : ui::Font::boldSystemFont(m_style.titleFontSize));
    ui::EdgeInsets insets = m_textView->textInsets();
    insets.left = insets.right = m_style.textInset;
    m_textView->setTextInsets(insets);
    m_textView->setDelegate(this);
    addSubview(m_textView);
}

std::shared_ptr<TitleEditView> TitleEditView::beginEdit(
    DigestView &card, const std::shared_ptr<CvBookNote> &note, const QRectF &rect, bool highlightMode)
{
    ui::Window *window = card.window();
    if (!window || !note) {
        // The card is told that editing is over even though no overlay opens, since no later call
        // would tell it.
        card.editOver();
        return nullptr;
    }
    // A shared_ptr has to own the overlay, because textViewDidEndEditing calls shared_from_this(),
    // which throws without an owner.
    auto overlay = std::make_shared<TitleEditView>(window->bounds(), card.convertRectTo(rect, window), note,
        std::static_pointer_cast<DigestView>(card.sharedFromThis()), highlightMode);
    window->addSubview(overlay);
    if (!highlightMode && card.miniMode())
        overlay->textView()->setFont(ui::Font::boldSystemFont(overlay->style().miniTitleFontSize));
    const QString text = highlightMode ? note->highlight_text() : note->notetitle();
    overlay->textView()->setText(text);
    overlay->textView()->setSelectedRange({ int(text.size()), 0 });
    overlay->textView()->becomeFirstResponder();
    return overlay;
}

TitleEditView::~TitleEditView()
{
    // The text view was given a plain pointer to this overlay, which must not stay behind if
    // someone else still holds the text view.
    m_textView->setDelegate(nullptr);
}

bool TitleEditView::textViewShouldChangeTextInRange(
    ui::TextView *textView, const ui::TextRange &range, const QString &text)
{
    if (m_highlightMode)
        return true;
    if (text == QLatin1String("\n")) {
        textView->resignFirstResponder();
        // Returning false keeps the line break itself out of the title.
        return false;
    }
    // The length the title would have after the change. With a limit of 250, typing 5 characters
    // over 3 selected ones in a title of 248 gives 250 and is allowed; 6 gives 251 and brings up
    // the alert.
    const qsizetype length = textView->text().size() - range.length + text.size();
    if (length <= NoteTextEdit::kMaxTitleLength)
        return true;
    showLengthAlert();
    return false;
}

void TitleEditView::showLengthAlert()
{
    m_lengthAlert = ui::AlertController::alertControllerWithTitle({}, localized("TitleLengthPrompt"));
    m_lengthAlert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    if (!window() || !m_lengthAlert->showInWindow(window()))
        qWarning("%s", qPrintable(localized("TitleLengthPrompt"))); // no window to say it in
}

void TitleEditView::textViewDidEndEditing(ui::TextView *textView)
{
    // The owner may drop this overlay while it stores the text; stay alive until done.
    const auto keep = shared_from_this();
    if (m_editor) {
        if (m_highlightMode)
            m_editor->setNoteHighlight(textView->text(), m_note);
        else
            m_editor->setNoteTitle(textView->text(), m_note);
        m_editor->editOver();
    }
    removeFromSuperview();
}

void TitleEditView::touchesEnded(const ui::TouchSet &, ui::Event &)
{
    // Touches inside the box go to the box; one ending on the overlay ends editing.
    m_textView->resignFirstResponder();
}

void CardTitleEditing::beginTitleEdit(
    DigestView &card, const std::shared_ptr<CvBookNote> &note, const QRectF &rect, bool highlightMode)
{
    // The returned pointer is not kept: the overlay lives on as a subview of the window until it
    // removes itself.
    TitleEditView::beginEdit(card, note, rect, highlightMode);
}
