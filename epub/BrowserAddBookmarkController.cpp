/*
 * Builds a small form with two prefilled text fields and two buttons, and turns what was typed
 * into a stored bookmark. The Save button and Return both end in save(), which normalises the
 * address, hands it to BrowserBookmarks::add() and runs `m_done` only when that succeeds. cancel()
 * runs the same callback, so its receiver cannot tell the two outcomes apart. The fields hold a
 * raw delegate pointer to the controller and the button handlers capture it, so both ties are cut
 * when it is destroyed.
 */
#include "epub/BrowserAddBookmarkController.h"

#include "base/Localized.h"
#include "epub/BrowserAddress.h"
#include "epub/BrowserBookmarks.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TextField.h"

namespace {

constexpr qreal kMargin = 12;
constexpr qreal kFieldHeight = 30;
constexpr qreal kButtonWidth = 90;

std::shared_ptr<ui::TextField> makeField(const QRectF &frame, const QString &placeholder, const QString &text)
{
    auto field = std::make_shared<ui::TextField>(frame);
    field->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    field->layer()->setCornerRadius(5);
    field->layer()->setBorderWidth(1);
    field->layer()->setBorderColor(QColor(0xb8, 0xb8, 0xb8));
    field->setBackgroundColor(Qt::white);
    field->setFont(ui::Font::systemFont(15));
    field->setPlaceholder(placeholder);
    field->setText(text);
    field->setClearButtonMode(ui::TextField::ViewMode::WhileEditing);
    return field;
}

} // namespace

BrowserAddBookmarkController::BrowserAddBookmarkController(
    const QString &title, const QUrl &url, std::function<void()> done)
    : m_initialTitle(title)
    , m_initialUrl(url)
    , m_done(std::move(done))
{
    setTitle(localized("Add bookmark"));
    setPreferredContentSize(QSizeF(320, 150));
}

BrowserAddBookmarkController::~BrowserAddBookmarkController()
{
    *m_alive = false;
    // The view tree shares ownership of the fields and may outlive the controller, so their
    // pointer back to it is cleared. Both are null if loadView() never ran.
    if (m_title)
        m_title->setDelegate(nullptr);
    if (m_address)
        m_address->setDelegate(nullptr);
}

void BrowserAddBookmarkController::loadView()
{
    const qreal width = 320;
    auto root = std::make_shared<ui::View>(QRectF(0, 0, width, 150));
    root->setBackgroundColor(QColor(0xf4, 0xf4, 0xf4));
    setView(root);
    // Stacked by margins: the fields start at y = 12 and 54, each 320 - 24 = 296 wide, and the
    // buttons at 3 * 12 + 2 * 30 = 96, ending at 132 within the 150 high view.
    m_title = makeField(QRectF(kMargin, kMargin, width - 2 * kMargin, kFieldHeight),
        localized("BrowserBookmarkTitle"), m_initialTitle);
    m_address = makeField(QRectF(kMargin, 2 * kMargin + kFieldHeight, width - 2 * kMargin, kFieldHeight),
        localized("BrowserAddressPlaceholder"), m_initialUrl.toString());
    for (const auto &field : { m_title, m_address }) {
        field->setDelegate(this);
        root->addSubview(field);
    }
    const qreal buttonsTop = 3 * kMargin + 2 * kFieldHeight;
    // Copied into the handlers as a weak pointer, so a button does not keep the flag alive by
    // itself.
    const std::weak_ptr<bool> alive = m_alive;
    const auto button = [&](const char *key, qreal x, void (BrowserAddBookmarkController::*fn)()) {
        auto b = ui::Button::buttonWithType(ui::Button::ButtonType::System);
        b->setFrame(QRectF(x, buttonsTop, kButtonWidth, kFieldHeight + 6));
        b->setTitle(localized(key), ui::ControlStateNormal);
        b->addTarget(
            [this, alive, fn](ui::Control &, ui::Event *) {
                // Locking fails once the controller's `m_alive` member is gone, and the handler
                // then leaves `this` untouched.
                if (alive.lock())
                    (this->*fn)();
            },
            ui::ControlEventTouchUpInside);
        root->addSubview(b);
        return b;
    };
    m_cancel = button("Cancel", kMargin, &BrowserAddBookmarkController::cancel);
    m_save
        = button("BrowserBookmarkSave", width - kMargin - kButtonWidth, &BrowserAddBookmarkController::save);
}

void BrowserAddBookmarkController::save()
{
    const QUrl url = browser::addressFromText(m_address ? m_address->text() : m_initialUrl.toString());
    const QString title = m_title ? m_title->text().trimmed() : m_initialTitle;
    // A refused address returns before the callback, so the form stays as it is and the text can
    // be corrected.
    if (!BrowserBookmarks::add({ title, url }))
        return;
    if (m_done)
        m_done();
}

void BrowserAddBookmarkController::cancel()
{
    if (m_done)
        m_done();
}

bool BrowserAddBookmarkController::textFieldShouldReturn(ui::TextField *)
{
    save();
    return true;
}
