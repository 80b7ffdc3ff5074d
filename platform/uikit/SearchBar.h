#pragma once
// A search field on a bar: a rounded field with a magnifier at its left and a placeholder while
// empty, an optional bookmark button inside the field at its right (shown while the field is
// empty, as the clear button is while it has text), and an optional cancel button beside the field.
// The ground is the background image when one is set, else the bar's colour. The field is one
// TextField made once: laying the bar out again only moves it, so the native editor and its
// keyboard focus survive any re-layout or reload around the bar. Escape while editing is the
// cancel button. The delegate's calls are listed in SearchBarDelegate.h.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/SearchBarDelegate.h"
#include "platform/uikit/SearchBarStyle.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/View.h"

namespace ui {

class Button;
class TextField;

class SearchBar : public View, private TextFieldDelegate
{
public:
    static constexpr qreal kDefaultHeight = 44;

    explicit SearchBar(const QRectF &frame = {});
    ~SearchBar() override;

    SearchBarDelegate *delegate() const { return m_delegateLifetime.expired() ? nullptr : m_delegate; }
    void setDelegate(SearchBarDelegate *delegate);

    QString text() const;
    // Tells the delegate text did change (as the touch interface does for text set by code).
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);

    bool showsCancelButton() const { return m_showsCancel; }
    void setShowsCancelButton(bool shows, bool animated = false);
    bool showsBookmarkButton() const { return m_showsBookmark; }
    void setShowsBookmarkButton(bool shows);

    const Image &backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const Image &image);
    // The bar's ground where no background image is set.
    QColor barTintColor() const { return m_look.barBackground; }
    void setBarTintColor(const QColor &color);
    QColor searchFieldBackgroundColor() const { return m_look.fieldBackground; }
    void setSearchFieldBackgroundColor(const QColor &color);
    const SearchBarStyle &barStyle() const { return m_look; }
    void setBarStyle(const SearchBarStyle &style);

    TextField *searchField() const { return m_field.get(); }
    Button *cancelButton() const { return m_cancel.get(); }
    Button *bookmarkButton() const { return m_bookmark.get(); }
    // Where the field lies in the bar's bounds.
    QRectF searchFieldFrame() const;

    // The field edits: becoming first responder is the field's, as is resigning.
    bool isEditing() const;
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    QList<KeyCommand> keyCommands() const override;

    void layoutSubviews() override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void tintColorDidChange() override;

private:
    void cancelClicked();
    void bookmarkClicked();
    void updateBookmarkShown();
    bool textFieldShouldBeginEditing(TextField *textField) override;
    void textFieldDidBeginEditing(TextField *textField) override;
    bool textFieldShouldEndEditing(TextField *textField) override;
    void textFieldDidEndEditing(TextField *textField) override;
    bool textFieldShouldChangeCharactersInRange(
        TextField *textField, const TextRange &range, const QString &replacement) override;
    void textFieldDidChange(TextField *textField) override;
    bool textFieldShouldReturn(TextField *textField) override;

    SearchBarDelegate *m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLifetime;
    SearchBarStyle m_look;
    Image m_backgroundImage;
    bool m_showsCancel = false;
    bool m_showsBookmark = false;
    std::shared_ptr<TextField> m_field;
    std::shared_ptr<Button> m_cancel;
    std::shared_ptr<Button> m_bookmark;
};

} // namespace ui
