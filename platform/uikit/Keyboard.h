#pragma once
// Whether the user is typing into a native editor, told to the rest of the program the way the
// touch interface tells it about its on-screen keyboard: "KeyboardWillShow" and "KeyboardDidShow"
// are posted (sender: none) when an editor takes typing while none had it, "KeyboardWillHide" and
// "KeyboardDidHide" when the last one gives it up. Key commands read isShowing() to stay out of the
// way while text is typed. Moving typing from one editor to another inside a hand-over posts
// nothing: the keyboard stays up.
// Thread contract: main thread only.
#include <QString>

namespace ui {

class Keyboard
{
public:
    static const QString kWillShowName; // "KeyboardWillShow"
    static const QString kDidShowName; // "KeyboardDidShow"
    static const QString kWillHideName; // "KeyboardWillHide"
    static const QString kDidHideName; // "KeyboardDidHide"

    static Keyboard &shared();

    bool isShowing() const { return m_editor != nullptr; }
    // The editor that has typing now (an identity only), or null.
    const void *editor() const { return m_editor; }

    void editorBegan(const void *editor);
    // Ignored unless `editor` is the one that has typing.
    void editorEnded(const void *editor);

    // While one lives, an editor that ends does not hide the keyboard at once: when another
    // begins before the hand-over ends, nothing is posted; otherwise it hides at its end.
    class Handover
    {
    public:
        Handover();
        ~Handover();
        Handover(const Handover &) = delete;
        Handover &operator=(const Handover &) = delete;
    };

private:
    Keyboard() = default;
    void post(const QString &will, const QString &did);

    const void *m_editor = nullptr;
    int m_handovers = 0;
    bool m_hidePending = false;
};

} // namespace ui
