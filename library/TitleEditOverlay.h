#pragma once
// What the library's in-place title editors share: a light veil over a list's superview with a
// white box and a text field at the title's place, focused half a second after it shows. When the
// field ends editing (Return, or a touch on the veil outside the box) the subclass gets the text
// once (finishEditing) and the editor removes itself.
// Thread contract: main thread only.
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/View.h"

#include <memory>

namespace ui {
class TextField;
} // namespace ui

class TitleEditOverlay : public ui::View, private ui::TextFieldDelegate
{
public:
    static constexpr qreal kExtraBottomInset = 1000;
    static constexpr int kFocusDelayMs = 500;

    explicit TitleEditOverlay(const QRectF &frame);
    ~TitleEditOverlay() override;

    ui::TextField *textView() const { return m_textView.get(); }

    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;

protected:
    // Veils the editor's frame and shows the field with `text` over `box` (in the editor's
    // coordinates); the field takes the keyboard kFocusDelayMs later unless editing ended.
    void showField(const QRectF &box, const QString &text);
    // The title typed, once, before the editor leaves its superview.
    virtual void finishEditing(const QString &text) = 0;

private:
    bool textFieldShouldReturn(ui::TextField *textField) override;
    void textFieldDidEndEditing(ui::TextField *textField) override;

    std::shared_ptr<ui::TextField> m_textView;
    bool m_ended = false;
};
