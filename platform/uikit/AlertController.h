#pragma once
// A modal alert: a title, a message and buttons over a dimmed window. Showing it never blocks:
// it returns at once and the chosen button arrives later through the button's handler and the
// tap handler (with the button's index, in the order the actions were added). While it is shown,
// delayed calls wait (ModalOverlay). The alert keeps itself alive until a button closes it, or
// its window closes (which runs no handler).
// Text fields (at most two, plain or secure) are TextField views between the message and the
// buttons; the first one starts editing when the alert shows. Their texts are read when a button
// closes the alert, before the fields leave the window, and reach the text handler once; then the
// fields are emptied (a secure field's editor wipes its copy as it goes), so no text outlives the
// close, and none is ever logged.
// Keys: Escape presses the Cancel button (when there is one); Return presses the one button that is
// not Cancel, from a field or, with no field and no editor holding the keys, from anywhere.
// The first button that is not Cancel can follow a handler asked when the alert shows and after
// every change of a field's text (through the alert's own field delegate); a disabled button takes
// no click and no Return. Custom content: a segmented control under the fields (its choice is read
// at the close, like the texts) and a content view under everything, with an optional close button
// in the box's corner (it closes as Cancel would); the box widens to the content.
// The action sheet style shows in a popover pointing at a rectangle: its buttons stacked, a
// destructive one in red, the Cancel action as no button but as a click outside or Escape.
// Thread contract: main thread only.
#include "platform/uikit/AlertStyle.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

class Button;
class Label;
class Popover;
class SegmentedControl;
class TextField;
class TextFieldDelegate;
class ModalOverlay;
class View;
class Window;

class AlertController : public std::enable_shared_from_this<AlertController>
{
public:
    enum class Style { Alert, ActionSheet };
    enum class ActionStyle { Default, Cancel, Destructive };
    struct Action
    {
        QString title;
        ActionStyle style = ActionStyle::Default;
        std::function<void()> handler;
    };
    using TapHandler = std::function<void(int buttonIndex)>;
    enum class TextFieldStyle { Plain, Secure };
    // The texts of the fields, in the order they were added.
    using TextHandler = std::function<void(int buttonIndex, const QStringList &texts)>;
    static constexpr int kMaxTextFields = 2;

    static constexpr qreal kWidth = 270;
    static constexpr qreal kButtonHeight = 44;

    static std::shared_ptr<AlertController> alertControllerWithTitle(
        const QString &title, const QString &message, Style style = Style::Alert);
    ~AlertController();

    const QString &title() const { return m_title; }
    const QString &message() const { return m_message; }
    void setMessage(const QString &message) { m_message = message; }
    void addAction(const Action &action) { m_actions.append(action); }
    const QList<Action> &actions() const { return m_actions; }
    void setTapHandler(TapHandler handler) { m_tapHandler = std::move(handler); }

    // ---- Text fields ---------------------------------------------------------------------
    // False past kMaxTextFields or while shown.
    bool addTextField(TextFieldStyle style, const QString &placeholder = {}, const QString &text = {});
    int textFieldCount() const { return int(m_fields.size()); }
    // The field's view (its owner may set a delegate, a font or a clear button), or null.
    TextField *textFieldAtIndex(int index) const;
    TextFieldStyle textFieldStyle(int index) const;
    QString textFieldPlaceholder(int index) const;
    QString textFieldText(int index) const;
    void setTextFieldText(int index, const QString &text);
    // Runs once when a button (or dismissWithButtonIndex) closes the alert, after the button's
    // handler and before the tap handler.
    void setTextHandler(TextHandler handler) { m_textHandler = std::move(handler); }

    // ---- Validation and custom content -------------------------------------------------------
    // The first action that is not Cancel, or -1.
    int firstOtherButtonIndex() const;
    // Whether that button is enabled now; asked on show and after every field change.
    using EnableHandler = std::function<bool(AlertController &alert)>;
    void setShouldEnableFirstOtherButtonHandler(EnableHandler handler);
    // Asks the handler again (the alert's fields do after every change).
    void refreshFirstOtherButton();
    // A segmented control under the fields; false when there is one already or while shown.
    bool addSegmentedControl(const QStringList &titles, int selected);
    SegmentedControl *segmentedControl() const { return m_segment.get(); }
    // The choice while shown, and after the close the one it closed with (-1 without a control).
    int selectedSegmentIndex() const;
    // A view of the owner's under the title, message, fields and segments, at its frame's size.
    void setContentView(const std::shared_ptr<View> &view) { m_contentView = view; }
    View *contentView() const { return m_contentView.get(); }
    void setShowsCloseButton(bool shows) { m_showsClose = shows; }
    Button *closeButton() const { return m_closeButton.get(); }

    // ---- Action sheet ------------------------------------------------------------------------
    // Shows the action sheet in a popover pointing at rect (in view's coordinates); false when shown
    // already, for the alert style, or without a window.
    bool showFromRect(const QRectF &rect, View *view);
    Popover *popover() const { return m_popover.get(); }

    // What the caller keeps with the alert to tell its alerts apart in shared handlers.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const QVariant &value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    // The index of the first Cancel action, or -1.
    int cancelButtonIndex() const;
    // The alert's own style, else the palette's default; read when the alert is shown.
    AlertStyle style() const;
    void setStyle(const AlertStyle &style) { m_look = style; }

    // Shows the alert centred over the window; returns at once. False when already shown or
    // without a window. An alert without actions gets one "OK" button.
    bool showInWindow(Window *window);
    bool isVisible() const { return m_overlay != nullptr || m_popover != nullptr; }
    // Closes the alert as if the button at index were pressed (-1: closes without a button).
    void dismissWithButtonIndex(int index);

    // The alert's box and its buttons while shown (for tests and key handling).
    View *alertView() const { return m_box.get(); }
    Button *buttonAtIndex(int index) const;

private:
    AlertController(const QString &title, const QString &message, Style style);
    void build(Window *window);
    // Lays the fields out from y down; answers the y below the last one.
    qreal placeTextFields(qreal y, const AlertStyle &style, qreal width);
    std::shared_ptr<Button> makeButton(int index, const AlertStyle &style);
    bool buttonEnabled(int index) const;
    // Closes the overlay and lets go of the views and of the self reference, which it answers.
    std::shared_ptr<AlertController> takeDown();

    QString m_title;
    QString m_message;
    Style m_style;
    std::optional<AlertStyle> m_look; // colours and sizes; m_style is the layout kind
    QList<Action> m_actions;
    TapHandler m_tapHandler;
    QList<std::shared_ptr<TextField>> m_fields;
    TextHandler m_textHandler;
    int m_tag = 0;
    QVariant m_value;
    std::unique_ptr<ModalOverlay> m_overlay;
    std::shared_ptr<View> m_box;
    QList<std::shared_ptr<Button>> m_buttons;
    std::shared_ptr<AlertController> m_self; // alive while shown
    std::unique_ptr<TextFieldDelegate> m_fieldReturn; // Return in a field
    EnableHandler m_enableHandler;
    std::shared_ptr<SegmentedControl> m_segment;
    std::shared_ptr<View> m_contentView;
    bool m_showsClose = false;
    std::shared_ptr<Button> m_closeButton;
    std::shared_ptr<Popover> m_popover;
};

} // namespace ui
