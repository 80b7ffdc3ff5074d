#include "platform/uikit/AlertController.h"

#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/Palette.h"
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
        alert->dismissWithButtonIndex(target);
        return false;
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

AlertController::~AlertController()
{
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields)) {
        if (field->delegate() == m_fieldReturn.get())
            field->setDelegate(nullptr);
    }
}

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(
    const QString &title, const QString &message, Style style)
{
    return std::shared_ptr<AlertController>(new AlertController(title, message, style));
}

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

Button *AlertController::buttonAtIndex(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index].get() : nullptr;
}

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

bool AlertController::showInWindow(Window *window)
{
    if (!window || m_overlay)
        return false;
    if (m_actions.isEmpty())
        m_actions.append({ QStringLiteral("OK"), ActionStyle::Default, {} });
    if (!m_fieldReturn)
        m_fieldReturn = std::make_unique<AlertFieldReturn>(weak_from_this());
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields)) {
        if (!field->delegate())
            field->setDelegate(m_fieldReturn.get());
    }
    m_overlay = std::make_unique<ModalOverlay>(window, style().dimming, nullptr);
    m_overlay->setWindowClosingHandler([this] { takeDown(); });
    build(window);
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

void AlertController::build(Window *window)
{
    const AlertStyle s = style();
    const qreal textWidth = kWidth - 2 * s.padding;
    auto box = std::make_shared<AlertBox>();
    std::weak_ptr<AlertController> weakSelf = weak_from_this();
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
        if (const int target = defaultButtonIndex(*self); target >= 0)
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
        const qreal h = label->sizeThatFits({ textWidth, 0 }).height();
        label->setFrame(QRectF(s.padding, y, textWidth, h));
        m_box->addSubview(label);
        y += h + 4;
    }
    y = placeTextFields(y, s);
    y += s.padding - 4;
    // Two actions sit side by side when both titles fit their half; more stack, as in the touch
    // interface. A title that would be cut stacks them, so every title shows whole.
    auto actionFont = [&s](const Action &a) {
        return a.style == ActionStyle::Cancel ? Font::boldSystemFont(s.actionFontSize)
                                              : Font::systemFont(s.actionFontSize);
    };
    bool sideBySide = m_actions.size() == 2 && m_style == Style::Alert;
    for (const Action &a : std::as_const(m_actions))
        sideBySide = sideBySide
            && QFontMetricsF(actionFont(a)).horizontalAdvance(a.title) <= kWidth / 2 - 2 * s.actionMargin;
    const qreal height = y + (sideBySide ? kButtonHeight : kButtonHeight * m_actions.size());
    // The button area shows through the 1-point gaps between buttons as separator lines.
    auto separators = std::make_shared<View>(QRectF(0, y, kWidth, height - y));
    separators->setBackgroundColor(s.separator);
    m_box->addSubview(separators);
    m_buttons.clear();
    for (int i = 0; i < m_actions.size(); ++i) {
        const Action &a = m_actions[i];
        auto button = std::make_shared<Button>(Button::ButtonType::System);
        button->setTitle(a.title, ControlStateNormal);
        button->titleLabel()->setFont(actionFont(a));
        // A title too long even for a row of its own shrinks a little rather than lose its end.
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->titleLabel()->setMinimumScaleFactor(0.7);
        button->setContentEdgeInsets(EdgeInsets { 0, s.actionMargin, 0, s.actionMargin });
        button->setTitleColor(
            a.style == ActionStyle::Destructive ? s.destructiveAction : s.action, ControlStateNormal);
        button->setBackgroundColor(m_box->backgroundColor());
        const QRectF frame = sideBySide
            ? QRectF(i * kWidth / 2, y + 1, kWidth / 2 - (i == 0 ? 0.5 : 0), kButtonHeight - 1)
            : QRectF(0, y + 1 + i * kButtonHeight, kWidth, kButtonHeight - 1);
        button->setFrame(frame);
        std::weak_ptr<AlertController> weak = weak_from_this();
        button->addTarget(
            [weak, i](Control &, Event *) {
                if (auto self = weak.lock())
                    self->dismissWithButtonIndex(i);
            },
            ControlEventTouchUpInside);
        m_box->addSubview(button);
        m_buttons.append(button);
    }
    const QRectF wb = window->bounds();
    m_box->setFrame(QRectF(
        std::round(wb.center().x() - kWidth / 2), std::round(wb.center().y() - height / 2), kWidth, height));
    m_overlay->view()->addSubview(m_box);
}

qreal AlertController::placeTextFields(qreal y, const AlertStyle &s)
{
    if (m_fields.isEmpty())
        return y;
    y += s.fieldSpacing - 4;
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields)) {
        field->setFrame(QRectF(s.padding, y, kWidth - 2 * s.padding, s.fieldHeight));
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

std::shared_ptr<AlertController> AlertController::takeDown()
{
    std::shared_ptr<AlertController> keep = std::move(m_self);
    // Leaving the window ends the fields' editing (their editors go) and takes a secure field's
    // text with it.
    m_overlay->close();
    m_overlay.reset();
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields)) {
        field->removeFromSuperview();
        // The texts leave with the close: handed on once, or (window closing) dropped.
        field->setText(QString());
    }
    m_box.reset();
    m_buttons.clear();
    return keep;
}

void AlertController::dismissWithButtonIndex(int index)
{
    if (!m_overlay)
        return;
    // Read while the fields are still in the window: a secure field forgets its text as it leaves.
    QStringList texts;
    for (const std::shared_ptr<TextField> &field : std::as_const(m_fields))
        texts.append(field->text());
    std::shared_ptr<AlertController> keep = takeDown(); // handlers may drop every other reference
    if (index >= 0 && index < m_actions.size() && m_actions[index].handler)
        m_actions[index].handler();
    if (m_textHandler && !m_fields.isEmpty())
        m_textHandler(index, texts);
    if (m_tapHandler)
        m_tapHandler(index);
}

} // namespace ui
