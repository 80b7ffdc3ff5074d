#pragma once
// Type-ahead for a web editor that is still starting: from construction, the keys a person types
// into the active window, or into the window of `target` (a web view's engine widget, a window of
// its own until the host places it), are held instead of reaching anything, whichever widget has
// the keyboard focus (the window itself before the editor takes the focus, the page after a click
// into it). release() hands the held text to the page
// once its editor can take it, in batches, keys typed meanwhile joining the next batch, and stops
// holding when the page acknowledged the last batch: every key reaches the page, in order.
//
// Held: plain typing (printable text, with or without Shift), an input method's committed text,
// Return and Enter as a line end, and Backspace, which takes back the last held character (the
// editor is not there yet to delete anything else). Keys with Control, Alt or Meta, Escape, Tab,
// arrows and function keys pass: they are commands (Done, closing the card), not typing.
//
// States: holding -> releasing (a batch at the page; further keys held) -> passing (no filter).
// A type-ahead destroyed while holding drops what it held: its owner reads held() first.
// Thread contract: main thread.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace ui {

class WebTypeAhead : public QObject
{
public:
    // `applied` is called once the page holds the batch (it may be called at once).
    using Apply = std::function<void(const QString &text, std::function<void()> applied)>;

    // The target may come later (setTarget()), once the editor's widget is made.
    explicit WebTypeAhead(QWidget *target = nullptr);
    ~WebTypeAhead() override;

    void setTarget(QWidget *target) { m_target = target; }

    bool isHolding() const { return m_holding; }
    // The text held and not yet handed to the page ("\n" for a line end).
    const QString &held() const { return m_held; }
    // Starts handing the held text to `apply`; once the page took everything, keys pass.
    void release(Apply apply);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inScope(QObject *watched) const;
    void applyNext();
    void stopHolding();

    QPointer<QWidget> m_target;
    Apply m_apply;
    QString m_held;
    QSet<int> m_pressed; // keys whose press was held: their releases are held too
    bool m_holding = true;
    bool m_applying = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ui
