/*
 * Shows a modal alert in an overlay, or an action sheet in a popover, and reports the chosen
 * button by its index among the actions. showInWindow and showFromRect build the views and then
 * store a reference to the controller in itself, so it survives without an owner while on screen.
 * Buttons, key commands and outside clicks all end in dismissWithButtonIndex, which reads the
 * field texts, calls takeDown and only then runs the handlers. Callbacks held by the views refer
 * to the controller weakly, since it owns those views.
 */
#include "platform/uikit/AlertController.h"

#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

// The alert's box answers Escape with its Cancel button, as a desktop dialog does, and Return with
// its default button; it is the start of the key chain while no field edits.
class AlertBox : public ui::View
{
public:
    // Asked on each lookup and not stored as a fixed list, so a button that has been disabled in
    // the meantime loses its key.
    std::function<QList<ui::KeyCommand>()> commands;
    QList<ui::KeyCommand> keyCommands() const override
    {
        return commands ? commands() : QList<ui::KeyCommand> {};
    }
    bool canBecomeFirstResponder() const override { return true; }
};

// The one button that is not Cancel, or -1.
int defaultButtonIndex(const ui::AlertController &alert)
{
    // A second candidate makes the choice ambiguous and gives -1. Cancel and Save give the index
    // of Save; Cancel, Delete and Save give -1.
    int target = -1;
    for (int i = 0; i < alert.actions().size(); ++i) {
        if (alert.actions().at(i).style == ui::AlertController::ActionStyle::Cancel)
            continue;
        if (target >= 0)
            return -1;
        target = i;
    }
    return target;
}

// Return in a field presses the alert's one button that is not Cancel, as a dialog's default
// button; with several such buttons it does nothing.
class AlertFieldReturn : public ui::TextFieldDelegate
{
public:
    // The controller owns this helper, so a strong reference back would keep both alive for ever.
    explicit AlertFieldReturn(std::weak_ptr<ui::AlertController> alert)
        : m_alert(std::move(alert))
    {
    }
    bool textFieldShouldReturn(ui::TextField *) override
    {
        const std::shared_ptr<ui::AlertController> alert = m_alert.lock();
        if (!alert)
            return true;
        const int target = defaultButtonIndex(*alert);
        if (target < 0)
            return true;
        if (const ui::Button *b = alert->buttonAtIndex(target); b && !b->isEnabled())
            return true; // not valid yet: Return does nothing
        // After this the fields are out of the box and emptied, so false is answered to stop the
        // field from handling Return any further.
        alert->dismissWithButtonIndex(target);
        return false;
    }
    // Each edit asks the enable handler again, so the first other button follows the text as it is
    // typed.
    void textFieldDidChange(ui::TextField *) override
    {
        if (const std::shared_ptr<ui::AlertController> alert = m_alert.lock())
            alert->refreshFirstOtherButton();
    }

private:
    std::weak_ptr<ui::AlertController> m_alert;
};

} // namespace

namespace ui {

AlertController::AlertController(const QString &title, const QString &message, Style style)
    : m_title(title)
    , m_message(message)
    , m_style(style)
{
}

// Fields are shared and may outlive the controller, while the delegate is a plain pointer to the
// helper that dies with it. A delegate the caller installed is left in place.
AlertController::~AlertController()
{
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields)) {
        if (field->delegate() == m_fieldReturn.get())
            field->setDelegate(nullptr);
    }
}

// Instances have to be held by a shared_ptr, because showing one relies on shared_from_this and
// weak_from_this.
std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(
    const QString &title, const QString &message, Style style)
{
    return std::shared_ptr<AlertController>(new AlertController(title, message, style));
}

// Without a look of its own the alert takes the palette in force at the time of the call, so it is
// looked up anew for each showing.
AlertStyle AlertController::style() const
{
    return m_look ? *m_look : AlertStyle::fromPalette(Palette::current());
}

int AlertController::cancelButtonIndex() const
{
    for (int i = 0; i < m_actions.size(); ++i)
        if (m_actions[i].style == ActionStyle::Cancel)
            return i;
    return -1;
}

// Buttons exist only while the alert is built; before showing and after takeDown every index
// answers null.
Button *AlertController::buttonAtIndex(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index].get() : nullptr;
}

// Answers false when the limit is reached or the alert is on screen, because fields are placed
// only in build.
bool AlertController::addTextField(TextFieldStyle style, const QString &placeholder, const QString &text)
{
    if (m_fields.size() >= kMaxTextFields || m_overlay)
        return false;
    auto field = std::make_shared<TextField>();
    field->setSecureTextEntry(style == TextFieldStyle::Secure);
    field->setPlaceholder(placeholder);
    field->setText(text);
    m_fields.append(field);
    return true;
}

TextField *AlertController::textFieldAtIndex(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields[index].get() : nullptr;
}

AlertController::TextFieldStyle AlertController::textFieldStyle(int index) const
{
    const TextField *f = textFieldAtIndex(index);
    return f && f->isSecureTextEntry() ? TextFieldStyle::Secure : TextFieldStyle::Plain;
}

QString AlertController::textFieldPlaceholder(int index) const
{
    const TextField *f = textFieldAtIndex(index);
    return f ? f->placeholder() : QString();
}

QString AlertController::textFieldText(int index) const
{
    const TextField *f = textFieldAtIndex(index);
    return f ? f->text() : QString();
}

void AlertController::setTextFieldText(int index, const QString &text)
{
    if (TextField *f = textFieldAtIndex(index))
        f->setText(text);
}

// Answers false without a window or when already shown. The order matters: the overlay must exist
// before build can put the box into it, and the box before anything can take the keys.
bool AlertController::showInWindow(Window *window)
{
    if (!window || m_overlay)
        return false;
    // An alert without actions could not be closed by a button, so it gets a plain OK.
    if (m_actions.isEmpty())
        m_actions.append({ QStringLiteral("OK"), ActionStyle::Default, {} });
    // Made here and not in the constructor, where weak_from_this would still be empty. It is kept
    // for later showings.
    if (!m_fieldReturn)
        m_fieldReturn = std::make_unique<AlertFieldReturn>(weak_from_this());
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields)) {
        // A field with its own delegate keeps it, so neither Return nor the refresh on edits
        // reaches it through the helper.
        if (!field->delegate())
            field->setDelegate(m_fieldReturn.get());
    }
    m_overlay = std::make_unique<ModalOverlay>(window, style().dimming, nullptr);
    // The window going away is no answer, so the views are taken down without calling a handler.
    // The plain this is enough, because the controller owns the overlay.
    m_overlay->setWindowClosingHandler([this] { takeDown(); });
    build(window);
    // From here on the controller keeps itself alive; takeDown ends that by moving the reference
    // out.
    m_self = shared_from_this();
    // As the touch interface does: typing can start at once. Without a host widget to hold an
    // editor the field stays idle.
    if (!m_fields.isEmpty() && window->hostWidget())
        m_fields.front()->becomeFirstResponder();
    else if (!dynamic_cast<TextField *>(window->firstResponder())
        && !dynamic_cast<TextView *>(window->firstResponder()))
        m_box->becomeFirstResponder(); // an editor that has the keys keeps them
    return true;
}

// Lays the box out from top to bottom with y as the running edge: labels, fields, segmented
// control, custom view, then the button area. Each block leaves 4 points below itself, which the
// next one or the button area takes into account.
void AlertController::build(Window *window)
{
    const AlertStyle s = style();
    // Sized to the content: as wide as a custom view needs, never narrower than an alert.
    const qreal width = std::max(kWidth, m_contentView ? m_contentView->frame().width() + 2 * s.padding : 0);
    const qreal textWidth = width - 2 * s.padding;
    auto box = std::make_shared<AlertBox>();
    std::weak_ptr<AlertController> weakSelf = weak_from_this();
    // The box is owned by the controller, so this closure and the commands it returns lock a weak
    // reference at the time of use.
    box->commands = [weakSelf]() {
        QList<KeyCommand> out;
        const std::shared_ptr<AlertController> self = weakSelf.lock();
        if (!self)
            return out;
        if (const int cancel = self->cancelButtonIndex(); cancel >= 0)
            out.append(KeyCommand(KeyCommand::kInputEscape, 0, [weakSelf, cancel](const KeyCommand &) {
                if (auto alert = weakSelf.lock())
                    alert->dismissWithButtonIndex(cancel);
            }));
        // While the default button is disabled Return has no command at all, just as a click on it
        // would do nothing.
        if (const int target = defaultButtonIndex(*self); target >= 0 && self->buttonEnabled(target))
            out.append(KeyCommand(QStringLiteral("\r"), 0, [weakSelf, target](const KeyCommand &) {
                if (auto alert = weakSelf.lock())
                    alert->dismissWithButtonIndex(target);
            }));
        return out;
    };
    m_box = box;
    m_box->setBackgroundColor(s.background);
    m_box->layer()->setCornerRadius(s.cornerRadius);
    m_box->setClipsToBounds(true);
    qreal y = s.padding;
    for (const auto &[text, bold] : { std::pair { m_title, true }, std::pair { m_message, false } }) {
        if (text.isEmpty())
            continue;
        auto label = std::make_shared<Label>();
        label->setText(text);
        label->setFont(bold ? Font::boldSystemFont(s.titleFontSize) : Font::systemFont(s.messageFontSize));
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::Center);
        // The label wraps to any number of lines, so its height follows from the fixed width; an
        // empty title or message takes no space.
        const qreal h = label->sizeThatFits({ textWidth, 0 }).height();
        label->setFrame(QRectF(s.padding, y, textWidth, h));
        m_box->addSubview(label);
        y += h + 4;
    }
    y = placeTextFields(y, s, width);
    // The control was created without a width and gets the full text width here. A height of 0
    // falls back to 29.
    if (m_segment) {
        y += s.fieldSpacing;
        m_segment->setFrame(QRectF(
            s.padding, y, textWidth, m_segment->frame().height() > 0 ? m_segment->frame().height() : 29));
        m_box->addSubview(m_segment);
        y += m_segment->frame().height() + 4;
    }
    if (m_contentView) {
        y += s.fieldSpacing;
        // The custom view keeps its own size and is only centred. Rounding x keeps its content on
        // whole points.
        const QSizeF size = m_contentView->frame().size();
        m_contentView->setFrame(
            QRectF(std::round((width - size.width()) / 2), y, size.width(), size.height()));
        m_box->addSubview(m_contentView);
        y += size.height() + 4;
    }
    // Takes back the 4 points left by the last block, so the space above the buttons is exactly
    // the padding.
    y += s.padding - 4;
    // Two actions sit side by side when both titles fit their half; more stack, as in the touch
    // interface. A title that would be cut stacks them, so every title shows whole.
    auto actionFont = [&s](const Action &a) {
        return a.style == ActionStyle::Cancel ? Font::boldSystemFont(s.actionFontSize)
                                              : Font::systemFont(s.actionFontSize);
    };
    // Only an Alert with exactly two actions qualifies, and the loop then withdraws this for any
    // title wider than half the box less its margins.
    bool sideBySide = m_actions.size() == 2 && m_style == Style::Alert;
    for (const Action &a : std::as_const(m_actions))
        sideBySide = sideBySide
            && QFontMetricsF(actionFont(a)).horizontalAdvance(a.title) <= width / 2 - 2 * s.actionMargin;
    const qreal height = y + (sideBySide ? kButtonHeight : kButtonHeight * m_actions.size());
    // The button area shows through the 1-point gaps between buttons as separator lines.
    auto separators = std::make_shared<View>(QRectF(0, y, width, height - y));
    separators->setBackgroundColor(s.separator);
    m_box->addSubview(separators);
    m_buttons.clear();
    for (int i = 0; i < m_actions.size(); ++i) {
        std::shared_ptr<Button> button = makeButton(i, s);
        button->titleLabel()->setFont(actionFont(m_actions[i]));
        // The buttons must be opaque, or the separator colour behind them would show across their
        // whole area and not just in the gaps.
        button->setBackgroundColor(m_box->backgroundColor());
        // Each button starts 1 point low and is 1 point shorter, which leaves a line above it.
        // Side by side, the first also gives up half a point: in a width of 280 it ends at 139.5
        // and the second begins at 140.
        button->setFrame(sideBySide
                ? QRectF(i * width / 2, y + 1, width / 2 - (i == 0 ? 0.5 : 0), kButtonHeight - 1)
                : QRectF(0, y + 1 + i * kButtonHeight, width, kButtonHeight - 1));
        m_box->addSubview(button);
        m_buttons.append(button);
    }
    if (m_showsClose) {
        m_closeButton = std::make_shared<Button>(Button::ButtonType::System);
        m_closeButton->setTitle(QStringLiteral("\u2715"), ControlStateNormal);
        m_closeButton->titleLabel()->setFont(Font::systemFont(s.messageFontSize + 2));
        m_closeButton->setTitleColor(s.action, ControlStateNormal);
        m_closeButton->setFrame(QRectF(width - 36, 4, 32, 32));
        // Counts as Cancel; without such an action the handlers receive -1.
        m_closeButton->addTarget(
            [weak = weak_from_this()](Control &, Event *) {
                if (auto self = weak.lock())
                    self->dismissWithButtonIndex(self->cancelButtonIndex());
            },
            ControlEventTouchUpInside);
        m_box->addSubview(m_closeButton);
    }
    // The enable handler can be applied only now that the buttons exist, and it runs before the
    // box is visible.
    refreshFirstOtherButton();
    const QRectF wb = window->bounds();
    m_box->setFrame(QRectF(
        std::round(wb.center().x() - width / 2), std::round(wb.center().y() - height / 2), width, height));
    m_overlay->view()->addSubview(m_box);
}

// The incoming y includes the 4 points left by the block above; they are swapped for the field
// spacing and restored at the end. With y 50, spacing 8 and height 30, two fields land at 54 and
// 92, and the result is 126, 4 below the last one's bottom at 122.
qreal AlertController::placeTextFields(qreal y, const AlertStyle &s, qreal width)
{
    if (m_fields.isEmpty())
        return y;
    y += s.fieldSpacing - 4;
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields)) {
        field->setFrame(QRectF(s.padding, y, width - 2 * s.padding, s.fieldHeight));
        field->setFont(Font::systemFont(s.fieldFontSize));
        field->setTextInsets({ 0, s.fieldTextInset, 0, s.fieldTextInset });
        field->setBackgroundColor(s.fieldBackground);
        field->layer()->setBorderWidth(1);
        field->layer()->setBorderColor(s.fieldBorder);
        m_box->addSubview(field);
        y += s.fieldHeight + s.fieldSpacing;
    }
    return y - s.fieldSpacing + 4;
}

// Undoes either kind of showing. The self-reference is returned and not dropped, so that the
// controller outlives this call and the caller can still run handlers on it.
std::shared_ptr<AlertController> AlertController::takeDown()
{
    std::shared_ptr<AlertController> keep = std::move(m_self);
    // Leaving the window ends the fields' editing (their editors go) and takes a secure field's
    // text with it.
    if (m_overlay) {
        m_overlay->close();
        m_overlay.reset();
    }
    if (m_popover) {
        // The member is emptied and the handler cleared before the dismissal, since that handler
        // would otherwise call dismissWithButtonIndex again.
        const std::shared_ptr<Popover> popover = std::move(m_popover);
        popover->setDidDismissHandler({});
        popover->dismissPopoverAnimated(false);
    }
    // The segmented control, custom view and fields only leave the box. They stay members, so the
    // alert can be shown again and the selected segment can still be read.
    if (m_segment)
        m_segment->removeFromSuperview();
    if (m_contentView)
        m_contentView->removeFromSuperview();
    m_closeButton.reset();
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields)) {
        field->removeFromSuperview();
        // The texts leave with the close: handed on once, or (window closing) dropped.
        field->setText(QString());
    }
    m_box.reset();
    m_buttons.clear();
    return keep;
}

// The handlers run last, in the order action, texts, tap, when no trace of the alert is left on
// screen. A handler may therefore show another alert, or this one again.
void AlertController::dismissWithButtonIndex(int index)
{
    if (!isVisible())
        return;
    // Read while the fields are still in the window: a secure field forgets its text as it leaves.
    QStringList texts;
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields))
        texts.append(field->text());
    std::shared_ptr<AlertController> keep = takeDown(); // handlers may drop every other reference
    // An index outside the actions, such as -1 from a click outside a sheet with no Cancel, skips
    // the action's handler but still reaches the text and tap handlers.
    if (index >= 0 && index < m_actions.size() && m_actions[index].handler)
        m_actions[index].handler();
    if (m_textHandler && !m_fields.isEmpty())
        m_textHandler(index, texts);
    if (m_tapHandler)
        m_tapHandler(index);
}

// ---- Validation and custom content ---------------------------------------------------------------

int AlertController::firstOtherButtonIndex() const
{
    // Unlike defaultButtonIndex this does not ask for a single candidate: Cancel, Delete and Save
    // give the index of Delete.
    for (int i = 0; i < m_actions.size(); ++i)
        if (m_actions[i].style != ActionStyle::Cancel)
            return i;
    return -1;
}

void AlertController::setShouldEnableFirstOtherButtonHandler(EnableHandler handler)
{
    // May be set before or during a showing. Before it there is no button yet, and build applies
    // the handler later.
    m_enableHandler = std::move(handler);
    refreshFirstOtherButton();
}

void AlertController::refreshFirstOtherButton()
{
    Button *button = buttonAtIndex(firstOtherButtonIndex());
    if (!button)
        return;
    // The enable handler is the caller's code and could release the last outside reference while
    // it runs.
    const auto keep = shared_from_this();
    button->setEnabled(!m_enableHandler || m_enableHandler(*this));
}

bool AlertController::buttonEnabled(int index) const
{
    // Without a button of that index the answer is true, the same as for a button nobody disabled.
    const Button *b = buttonAtIndex(index);
    return !b || b->isEnabled();
}

bool AlertController::addSegmentedControl(const QStringList &titles, int selected)
{
    // One control at most, and only before showing, as build is what puts it into the box.
    if (m_segment || isVisible())
        return false;
    m_segment = std::make_shared<SegmentedControl>(titles, QRectF(0, 0, 0, 29));
    m_segment->setSelectedSegmentIndex(selected);
    return true;
}

int AlertController::selectedSegmentIndex() const
{
    // Taken out of the box at the close, the control keeps the choice it closed with.
    return m_segment ? m_segment->selectedSegmentIndex() : -1;
}

// Builds what both kinds of showing share; the font, background and frame are left to the caller.
std::shared_ptr<Button> AlertController::makeButton(int index, const AlertStyle &s)
{
    const Action &a = m_actions[index];
    auto button = std::make_shared<Button>(Button::ButtonType::System);
    button->setTitle(a.title, ControlStateNormal);
    // A title too long even for a row of its own shrinks a little rather than lose its end.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumScaleFactor(0.7);
    button->setContentEdgeInsets(EdgeInsets { 0, s.actionMargin, 0, s.actionMargin });
    button->setTitleColor(
        a.style == ActionStyle::Destructive ? s.destructiveAction : s.action, ControlStateNormal);
    button->setTitleColor(s.separator, ControlStateDisabled);
    // The index is fixed here, so the list of actions must keep its order while the alert is up.
    button->addTarget(
        [weak = weak_from_this(), index](Control &, Event *) {
            if (auto self = weak.lock())
                self->dismissWithButtonIndex(index);
        },
        ControlEventTouchUpInside);
    return button;
}

// ---- Action sheet ----------------------------------------------------------------------------

bool AlertController::showFromRect(const QRectF &rect, View *view)
{
    // The view has to be in a window already, as the popover is placed relative to it.
    if (m_style != Style::ActionSheet || isVisible() || !view || !view->window())
        return false;
    const AlertStyle s = style();
    auto box = std::make_shared<AlertBox>();
    std::weak_ptr<AlertController> weakSelf = weak_from_this();
    // Escape is the Cancel action, as a click outside is.
    box->commands = [weakSelf]() {
        // Always offered, unlike in an alert: without a Cancel action it still closes the sheet
        // and reports -1.
        return QList<KeyCommand> { KeyCommand(KeyCommand::kInputEscape, 0, [weakSelf](const KeyCommand &) {
            if (auto alert = weakSelf.lock())
                alert->dismissWithButtonIndex(alert->cancelButtonIndex());
        }) };
    };
    // Shows through the gaps below the buttons as their separator lines.
    box->setBackgroundColor(s.separator);
    qreal y = 0;
    m_buttons.clear();
    for (int i = 0; i < m_actions.size(); ++i) {
        std::shared_ptr<Button> button = makeButton(i, s);
        button->titleLabel()->setFont(Font::systemFont(s.actionFontSize));
        button->setBackgroundColor(s.background);
        // Cancel is added to the list too, though it never enters the box, so that positions in
        // m_buttons match those in m_actions.
        m_buttons.append(button);
        // The Cancel action has no button in a popover: a click outside is the cancel.
        if (m_actions[i].style == ActionStyle::Cancel) {
            button->setHidden(true);
            continue;
        }
        button->setFrame(QRectF(0, y, kWidth, kButtonHeight - (i + 1 < m_actions.size() ? 1 : 0)));
        box->addSubview(button);
        y += kButtonHeight;
    }
    // With Cancel as the last action, y - 1 is the bottom edge of the lowest button. If no button
    // was placed, y is 0 and the box keeps the height of one.
    box->setFrame(QRectF(0, 0, kWidth, std::max<qreal>(y - 1, kButtonHeight)));
    m_box = box;
    m_popover = std::make_shared<Popover>(std::static_pointer_cast<View>(box));
    m_popover->setPopoverContentSize(box->frame().size());
    // Handles a dismissal that starts in the popover. takeDown removes this handler before it
    // closes the popover itself.
    m_popover->setDidDismissHandler([weakSelf] {
        if (auto alert = weakSelf.lock())
            alert->dismissWithButtonIndex(alert->cancelButtonIndex());
    });
    // A refused presentation is undone by hand. The self-reference is set only after success, so a
    // failed attempt does not keep the controller alive.
    if (!m_popover->presentFromRect(rect, view, PopoverArrowDirectionAny, false)) {
        m_popover.reset();
        m_box.reset();
        m_buttons.clear();
        return false;
    }
    m_self = shared_from_this();
    // Gives the box the keys, which Escape needs to reach the command above.
    m_box->becomeFirstResponder();
    return true;
}

} // namespace ui
