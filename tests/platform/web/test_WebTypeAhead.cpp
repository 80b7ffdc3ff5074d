// Type-ahead for a starting web editor: which keys are held and what text they make, and how the
// held text reaches the page in order, keys typed meanwhile included, before keys pass again.
#include "platform/web/WebTypeAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// A window that notes the keys it is given.
class KeyWindow : public QWidget
{
public:
    // Text of the key presses that got through to the window; a held key leaves no trace here.
    QString received;

protected:
    void keyPressEvent(QKeyEvent *event) override { received += event->text(); }
};

struct Key
{
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
};

// 'H' becomes key 0x48 with Shift and 'i' key 0x49 without. '!' has no case, so it carries no
// Shift, unlike on many real keyboards.
Key ch(QChar c)
{
    // Latin-1 keys are numbered by their upper-case character.
    return { int(c.toUpper().unicode()), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c) };
}

// sendEvent delivers synchronously, so the effect of a key can be checked as soon as this returns.
void press(QWidget &to, const Key &k)
{
    QKeyEvent down(QEvent::KeyPress, k.key, k.mods, k.text);
    QCoreApplication::sendEvent(&to, &down);
    QKeyEvent up(QEvent::KeyRelease, k.key, k.mods, k.text);
    QCoreApplication::sendEvent(&to, &up);
}

void typeText(QWidget &to, const QString &text)
{
    for (const QChar c : text)
        press(to, ch(c));
}

} // namespace

TEST(WebTypeAhead, TypingIsHeldAndCommandKeysPass)
{
    struct Case
    {
        const char *why;
        std::vector<Key> keys;
        QString held;
        // Text that must reach the window. A key that shows in neither string was swallowed, as
        // Backspace is when nothing is held.
        QString passed;
    };
    const Key ret { Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r") };
    const Key back { Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b") };
    const Key esc { Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b") };
    const Key tab { Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t") };
    const Key ctrlN { Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e") };
    const Case cases[] = {
        { "letters and shifted letters are typing", { ch('H'), ch('i'), ch(' '), ch('!') }, "Hi !", "" },
        { "Return ends a line", { ch('a'), ret, ch('b') }, "a\nb", "" },
        { "Backspace takes back the last held character", { ch('a'), ch('b'), back, ch('c') }, "ac", "" },
        { "Backspace with nothing held deletes nothing", { back, ch('x') }, "x", "" },
        { "Escape, Tab and Control keys are commands", { esc, tab, ctrlN, ch('z') }, "z", "\x1b\t\x0e" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        KeyWindow window;
        // Declared after the window, so it is destroyed before the window it was given.
        ui::WebTypeAhead typeAhead(&window);
        for (const Key &k : c.keys)
            press(window, k);
        EXPECT_EQ(typeAhead.held(), c.held);
        EXPECT_EQ(window.received, c.passed);
    }
}

TEST(WebTypeAhead, HeldTextReachesThePageInOrderBeforeKeysPassAgain)
{
    KeyWindow window;
    ui::WebTypeAhead typeAhead(&window);
    typeText(window, "abc");

    QStringList batches;
    // The latest batch's callback, kept uncalled so that the test decides when the page has taken
    // the text.
    std::function<void()> ack;
    typeAhead.release([&](const QString &text, std::function<void()> applied) {
        batches << text;
        ack = std::move(applied);
    });
    ASSERT_EQ(batches, QStringList { "abc" });
    // Keys typed while the page takes the first batch wait for it.
    typeText(window, "de");
    EXPECT_TRUE(typeAhead.isHolding());
    EXPECT_EQ(window.received, "") << "no key overtakes the held ones";
    // The callback hands over "de" before it returns, and that sets `ack` anew. Emptying `ack`
    // first keeps the new callback from being lost and the running one from being overwritten.
    std::exchange(ack, nullptr)();
    ASSERT_EQ(batches, QStringList({ "abc", "de" }));
    // Nothing was typed since "de", so this acknowledgement brings no third batch and ends the
    // holding.
    std::exchange(ack, nullptr)();
    EXPECT_FALSE(typeAhead.isHolding()) << "everything is in: keys reach the page directly";
    typeText(window, "f");
    EXPECT_EQ(window.received, "f");
    EXPECT_EQ(batches.size(), 2);
}

TEST(WebTypeAhead, NothingTypedLetsKeysPassAtOnce)
{
    KeyWindow window;
    ui::WebTypeAhead typeAhead(&window);
    int batches = 0;
    // With nothing held there is no empty batch to acknowledge: holding ends inside release
    // itself.
    typeAhead.release([&](const QString &, std::function<void()>) { ++batches; });
    EXPECT_EQ(batches, 0);
    EXPECT_FALSE(typeAhead.isHolding());
    typeText(window, "q");
    EXPECT_EQ(window.received, "q");
}
