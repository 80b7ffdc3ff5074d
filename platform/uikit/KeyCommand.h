#pragma once
// A key command: an input key with modifier flags that runs an action while its responder is in
// the chain of the first responder. Flags use the touch interface's values; Qt's Ctrl plays
// Command, Meta plays Control and Alt plays Option.
#include <QString>
#include <Qt>
#include <functional>

namespace ui {

enum KeyModifierFlag : unsigned {
    KeyModifierAlphaShift = 0x10000,
    KeyModifierShift = 0x20000,
    KeyModifierControl = 0x40000,
    KeyModifierAlternate = 0x80000,
    KeyModifierCommand = 0x100000,
    KeyModifierNumericPad = 0x200000,
};
using KeyModifierFlags = unsigned;

class KeyCommand
{
public:
    // Special inputs, as in the touch interface.
    static const QString kInputUpArrow;
    static const QString kInputDownArrow;
    static const QString kInputLeftArrow;
    static const QString kInputRightArrow;
    static const QString kInputEscape;
    static const QString kInputPageUp;
    static const QString kInputPageDown;

    using Handler = std::function<void(const KeyCommand &)>;

    KeyCommand() = default;
    KeyCommand(QString input, KeyModifierFlags flags, Handler action, QString title = {});

    const QString &input() const { return m_input; }
    KeyModifierFlags modifierFlags() const { return m_flags; }
    const QString &title() const { return m_title; }
    void run() const;

    // True when a key press (already translated by fromQt) is this command. Letters match
    // case-insensitively; Shift is part of the flags and must agree.
    bool matches(const QString &input, KeyModifierFlags flags) const;

    // Translation of Qt key events: the input text ("a", "\r", "\t", " ", or a special input) and
    // the flags.
    static KeyModifierFlags flagsFromQt(Qt::KeyboardModifiers mods);
    static QString inputFromQt(int key, const QString &text);

private:
    QString m_input;
    KeyModifierFlags m_flags = 0;
    Handler m_action;
    QString m_title;
};

} // namespace ui
