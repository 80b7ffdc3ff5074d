/*
 * Builds a strip of four text buttons and passes each tap to a callback its owner supplies. The
 * constructor makes and wires the buttons once; the owner may set or replace the callbacks later.
 * The owner also feeds in the history counts, and both measuring and layout read the same style
 * values.
 */
#include "study/CvUIBrowseBar.h"

#include "base/Localized.h"
#include "platform/uikit/Button.h"

CvUIBrowseBar::CvUIBrowseBar(const QRectF &frame)
    : ui::View(frame)
    , m_back(makeButton(localized("Back")))
    , m_forward(makeButton(localized("Forward")))
    , m_bookmark(makeButton(localized("MenuBookMarkAdd")))
    , m_newNote(makeButton(localized("MenuEditAddText")))
{
    setBackgroundColor(m_style.strip);
    const auto wire = [](ui::Button &button, std::function<void()> Actions::*action, CvUIBrowseBar *bar) {
        button.addTarget(
            [bar, action](ui::Control &, ui::Event *) {
                // The member pointer is resolved at each tap, so callbacks set after construction
                // take effect; an empty one makes the tap do nothing.
                if (bar->m_actions.*action)
                    (bar->m_actions.*action)();
            },
            ui::ControlEventTouchUpInside);
    };
    wire(*m_back, &Actions::back, this);
    wire(*m_forward, &Actions::forward, this);
    wire(*m_bookmark, &Actions::bookmark, this);
    wire(*m_newNote, &Actions::newNote, this);
    // Both history buttons start disabled until the owner reports counts.
    setHistoryCounts(0, 0);
    for (const ui::ViewPtr &child :
        { ui::ViewPtr(m_back), ui::ViewPtr(m_forward), ui::ViewPtr(m_bookmark), ui::ViewPtr(m_newNote) })
        addSubview(child);
}

CvUIBrowseBar::~CvUIBrowseBar() = default;

std::shared_ptr<ui::Button> CvUIBrowseBar::makeButton(const QString &title)
{
    auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    button->setTitle(title, ui::ControlStateNormal);
    button->setTitleColor(m_style.title, ui::ControlStateNormal);
    button->setTitleColor(m_style.disabledTitle, ui::ControlStateDisabled);
    return button;
}

void CvUIBrowseBar::setHistoryCounts(int back, int forward)
{
    m_back->setEnabled(back > 0);
    m_forward->setEnabled(forward > 0);
}

// Ignores the offered size. Five margins enclose four buttons: 6 * 5 + 56 + 76 + 120 + 120 gives
// 402 by 32.
QSizeF CvUIBrowseBar::sizeThatFits(const QSizeF &) const
{
    return { m_style.margin * 5 + m_style.backWidth + m_style.forwardWidth + m_style.bookmarkWidth
            + m_style.newNoteWidth,
        m_style.height };
}

void CvUIBrowseBar::layoutSubviews()
{
    // With the default style the buttons start at x = 6, 68, 150 and 276; the last ends at 396,
    // leaving the closing margin that sizeThatFits counts.
    qreal x = m_style.margin;
    for (const auto &[button, width] :
        { std::pair { m_back.get(), m_style.backWidth }, std::pair { m_forward.get(), m_style.forwardWidth },
            std::pair { m_bookmark.get(), m_style.bookmarkWidth },
            std::pair { m_newNote.get(), m_style.newNoteWidth } }) {
        button->setFrame(QRectF(x, 0, width, m_style.height));
        x += width + m_style.margin;
    }
}
