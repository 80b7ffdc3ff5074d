#pragma once
// The native editor of a secure text field: a line edit that shows bullets and lets nothing of
// the secret out or back. Copy, cut, undo, redo, drags out, drops in and the context menu are
// refused, including their keys (claimed here, so no key command runs on them either); the text
// is wiped when the widget goes away. Return runs the handler.
// Thread contract: main thread only.
#include <QLineEdit>
#include <functional>

namespace ui {

class SecureLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit SecureLineEdit(QWidget *parent = nullptr);
    ~SecureLineEdit() override;

    void setReturnHandler(std::function<void()> handler) { m_onReturn = std::move(handler); }
    // Whether the key is one this editor refuses (copy, cut, undo, redo).
    static bool isRefusedKey(const QKeyEvent *event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onReturn;
};

} // namespace ui
