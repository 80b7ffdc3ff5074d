/*
 * Turns an item's stored fields into a button that a bar can place. The static makers only fill
 * fields; sharedView() builds the button the first time it is asked for, and refreshButton()
 * copies the fields onto it then and after later changes. Until that first request the setters
 * just store their values. A bar's layout comes in through layoutWidth(), which applies the bar's
 * font size before it measures, so the width belongs to the text as it will be drawn.
 */
#include "platform/uikit/BarButtonItem.h"

#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"

#include <cmath>

namespace ui {

namespace {
// Room left and right of a title or image inside its button.
constexpr qreal kButtonPadding = 6;
} // namespace

BarButtonItemPtr BarButtonItem::withTitle(const QString &title, Style style, Action action)
{
    BarButtonItemPtr item(new BarButtonItem);
    item->m_kind = Kind::Title;
    item->m_title = title;
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

BarButtonItemPtr BarButtonItem::withImage(const Image &image, Style style, Action action)
{
    BarButtonItemPtr item(new BarButtonItem);
    item->m_kind = Kind::Image;
    item->m_image = image;
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

BarButtonItemPtr BarButtonItem::withSystemItem(SystemItem system, Action action)
{
    BarButtonItemPtr item(new BarButtonItem);
    item->m_kind = Kind::System;
    item->m_system = system;
    // The Done style has one effect here: refreshButton() gives the title a bold font.
    item->m_style = system == SystemItem::Done ? Style::Done : Style::Plain;
    // Bookmarks gets its symbol here as well, but refreshButton() prefers a non-null image, so the
    // symbol shows only if the picture is null.
    item->m_title = systemTitle(system);
    // Bookmarks have a picture of their own in the icon theme; the other system items draw their
    // symbol as text.
    if (system == SystemItem::Bookmarks)
        item->m_image = Image::imageNamed(QStringLiteral("bookmark50"));
    item->m_action = std::move(action);
    return item;
}

BarButtonItemPtr BarButtonItem::withCustomView(const ViewPtr &view)
{
    BarButtonItemPtr item(new BarButtonItem);
    item->m_kind = Kind::Custom;
    item->m_customView = view;
    return item;
}

BarButtonItemPtr BarButtonItem::fixedSpace(qreal width)
{
    // The item has no action, since sharedView() makes no button for a space that could run one.
    BarButtonItemPtr item = withSystemItem(SystemItem::FixedSpace);
    item->m_width = width;
    return item;
}

QString BarButtonItem::systemTitle(SystemItem item)
{
    switch (item) {
    case SystemItem::Done:
        return QStringLiteral("Done");
    case SystemItem::Cancel:
        return QStringLiteral("Cancel");
    case SystemItem::Edit:
        return QStringLiteral("Edit");
    case SystemItem::Save:
        return QStringLiteral("Save");
    case SystemItem::Undo:
        return QStringLiteral("Undo");
    case SystemItem::Redo:
        return QStringLiteral("Redo");
    case SystemItem::Add:
        return QStringLiteral("+");
    case SystemItem::Compose:
        return QStringLiteral("\u270e");
    case SystemItem::Reply:
        return QStringLiteral("\u21a9");
    case SystemItem::Action:
        return QStringLiteral("\u21ea");
    case SystemItem::Organize:
        return QStringLiteral("\u25a4");
    case SystemItem::Bookmarks:
        return QStringLiteral("\u2761");
    case SystemItem::Search:
        return QStringLiteral("\u2315");
    case SystemItem::Refresh:
        return QStringLiteral("\u21bb");
    case SystemItem::Stop:
        return QStringLiteral("\u2715");
    case SystemItem::Camera:
        return QStringLiteral("\u25c9");
    case SystemItem::Trash:
        return QStringLiteral("\u2672");
    case SystemItem::Play:
        return QStringLiteral("\u25b6");
    case SystemItem::Pause:
        return QStringLiteral("\u275a\u275a");
    case SystemItem::Rewind:
        return QStringLiteral("\u25c0\u25c0");
    case SystemItem::FastForward:
        return QStringLiteral("\u25b6\u25b6");
    // Spaces leave the switch and get a null string. There is no default case, so a compiler that
    // checks enum switches can point out a new item that has no title here.
    case SystemItem::FlexibleSpace:
    case SystemItem::FixedSpace:
        break;
    }
    return {};
}

void BarButtonItem::setTitle(const QString &title)
{
    m_title = title;
    refreshButton();
}

void BarButtonItem::setImage(const Image &image)
{
    m_image = image;
    refreshButton();
}

void BarButtonItem::setWidth(qreal width)
{
    m_width = width;
    // The width is not pushed to the view; layoutWidth() reads it on the next pass. An item
    // without a view, or whose view is in no bar, has nothing to lay out yet.
    if (View *v = m_customView ? m_customView.get() : m_button.get())
        if (View *bar = v->superview())
            bar->setNeedsLayout();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    refreshButton();
}

void BarButtonItem::setTintColor(const QColor &color)
{
    m_tint = color;
    refreshButton();
}

void BarButtonItem::setFontSize(qreal size)
{
    // layoutWidth() calls this during measuring, and refreshButton() marks the bar as needing
    // layout. Without this return each measuring would ask for another layout, even at an
    // unchanged size.
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    refreshButton();
}

View *BarButtonItem::view()
{
    return sharedView().get();
}

ViewPtr BarButtonItem::sharedView()
{
    if (m_kind == Kind::Custom)
        return m_customView;
    if (isSpace())
        return nullptr;
    if (!m_button) {
        m_button = std::make_shared<Button>(Button::ButtonType::System);
        // The item owns the button and the button holds this handler, so a shared pointer in the
        // capture would form a cycle and neither would be freed. weak_from_this() needs an item
        // already held by a shared pointer; the private constructor and the static makers see to
        // that.
        std::weak_ptr<BarButtonItem> weak = weak_from_this();
        m_button->addTarget(
            [weak](Control &, Event *) {
                // The locked pointer keeps the item alive while its action runs, even if the
                // action drops the bar's reference to it.
                if (auto self = weak.lock())
                    if (self->m_action)
                        self->m_action(*self);
            },
            ControlEventTouchUpInside);
        // Must follow the assignment of m_button, because refreshButton() returns at once while it
        // is null.
        refreshButton();
    }
    return m_button;
}

void BarButtonItem::refreshButton()
{
    if (!m_button)
        return;
    // A non-null image wins over the title for every kind of item, not just for Kind::Image.
    if (m_kind == Kind::Image || !m_image.isNull())
        m_button->setImage(m_image, ControlStateNormal);
    else
        m_button->setTitle(m_title, ControlStateNormal);
    // Starts from the button's present style so that only the font size changes and its colours
    // and alpha stay.
    ButtonStyle style = m_button->style();
    style.titleFontSize = m_fontSize;
    m_button->setStyle(style);
    // Has to come after setStyle(), which puts the regular system font on the label, and before
    // sizeToFit(), so that the bold text is what gets measured.
    if (m_style == Style::Done)
        m_button->titleLabel()->setFont(Font::boldSystemFont(m_fontSize));
    m_button->setContentEdgeInsets({ 0, kButtonPadding, 0, kButtonPadding });
    m_button->setEnabled(m_enabled);
    m_button->setTintColor(m_tint);
    // Comes after the content, font and insets, since Button::sizeThatFits() adds them up: a title
    // 40.3 wide with 6 on both sides gives ceil(52.3) = 53.
    m_button->sizeToFit();
    if (View *bar = m_button->superview())
        bar->setNeedsLayout();
}

qreal BarButtonItem::layoutWidth(qreal fontSize)
{
    setFontSize(fontSize);
    // A flexible space answers 0 before m_width is looked at, so a width set on it has no effect
    // here.
    if (isFlexibleSpace())
        return 0;
    // A positive width overrides the content's own. A fixed space returns its width even when that
    // is 0, where other items go on to measure their view.
    if (m_width > 0 || isFixedSpace())
        return m_width;
    View *v = view();
    // The view is null here only for a custom item made with a null view; it takes no room.
    return v ? std::ceil(v->frame().width()) : 0;
}

} // namespace ui
