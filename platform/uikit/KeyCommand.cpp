/*
 * Translates Qt key presses into an input string and modifier flags, and holds commands that can
 * be compared with such a pair and run. A press goes through flagsFromQt and inputFromQt first;
 * their two results are the arguments matches expects. When matches returns true, run calls the
 * stored action with the command itself. The translation functions are static and keep no state.
 */
#include "platform/uikit/KeyCommand.h"

namespace ui {

const QString KeyCommand::kInputUpArrow = QStringLiteral("UIKeyInputUpArrow");
const QString KeyCommand::kInputDownArrow = QStringLiteral("UIKeyInputDownArrow");
const QString KeyCommand::kInputLeftArrow = QStringLiteral("UIKeyInputLeftArrow");
const QString KeyCommand::kInputRightArrow = QStringLiteral("UIKeyInputRightArrow");
const QString KeyCommand::kInputEscape = QStringLiteral("UIKeyInputEscape");
const QString KeyCommand::kInputPageUp = QStringLiteral("UIKeyInputPageUp");
const QString KeyCommand::kInputPageDown = QStringLiteral("UIKeyInputPageDown");

KeyCommand::KeyCommand(QString input, KeyModifierFlags flags, Handler action, QString title)
    : m_input(std::move(input))
    , m_flags(flags)
    , m_action(std::move(action))
    , m_title(std::move(title))
{
}

void KeyCommand::run() const
{
    // A default-constructed command has an empty handler, and calling an empty std::function
    // throws.
    if (m_action)
        m_action(*this);
}

bool KeyCommand::matches(const QString &input, KeyModifierFlags flags) const
{
    // Caps lock and the keypad flag never decide between commands.
    constexpr KeyModifierFlags kRelevant
        = KeyModifierShift | KeyModifierControl | KeyModifierAlternate | KeyModifierCommand;
    // Equality works both ways: a command with only Command set rejects Command+Shift, and a
    // command with Shift rejects the bare key.
    if ((flags & kRelevant) != (m_flags & kRelevant))
        return false;
    return input.compare(m_input, Qt::CaseInsensitive) == 0;
}

KeyModifierFlags KeyCommand::flagsFromQt(Qt::KeyboardModifiers mods)
{
    // KeyModifierAlphaShift is never set here, since Qt's keyboard modifiers have no caps lock
    // bit.
    KeyModifierFlags f = 0;
    if (mods & Qt::ShiftModifier)
        f |= KeyModifierShift;
    if (mods & Qt::ControlModifier)
        f |= KeyModifierCommand;
    if (mods & Qt::MetaModifier)
        f |= KeyModifierControl;
    if (mods & Qt::AltModifier)
        f |= KeyModifierAlternate;
    if (mods & Qt::KeypadModifier)
        f |= KeyModifierNumericPad;
    return f;
}

QString KeyCommand::inputFromQt(int key, const QString &text)
{
    switch (key) {
    case Qt::Key_Up:
        return kInputUpArrow;
    case Qt::Key_Down:
        return kInputDownArrow;
    case Qt::Key_Left:
        return kInputLeftArrow;
    case Qt::Key_Right:
        return kInputRightArrow;
    case Qt::Key_Escape:
        return kInputEscape;
    case Qt::Key_PageUp:
        return kInputPageUp;
    case Qt::Key_PageDown:
        return kInputPageDown;
    // Main and keypad Enter give the same input; only the keypad flag differs, and matches ignores
    // it.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    // Qt reports Shift+Tab as Key_Backtab. Both become a tab, so the Shift flag is what tells them
    // apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    default:
        break;
    }
    // With Command or Control held, Qt's text is a control character or empty: use the key code,
    // which names the unshifted key for letters and digits.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(char16_t('a' + (key - Qt::Key_A))));
    // Qt's key codes equal the character codes in this range, so Key_1 (0x31) gives "1".
    if (key >= 0x20 && key < 0x7f)
        return QString(QChar(char16_t(key)));
    // Covers keys beyond ASCII, such as accented letters; the print check keeps control characters
    // out.
    if (!text.isEmpty() && text.at(0).isPrint())
        return text;
    // A lone modifier key, for example, ends here with an empty input.
    return {};
}

} // namespace ui
