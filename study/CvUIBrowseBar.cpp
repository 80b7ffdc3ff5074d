#include "study/CvUIBrowseBar.h"

#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TextField.h"

#include <QCoreApplication>

namespace {

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

} // namespace

CvUIBrowseBar::CvUIBrowseBar(const QRectF &frame)
    : ui::View(frame)
    , m_back(makeButton(localized("Back")))
    , m_forward(makeButton(localized("Forward")))
    , m_field(std::make_shared<ui::TextField>())
    , m_bookmark(makeButton(localized("MenuBookMarkAdd")))
    , m_newNote(makeButton(localized("MenuEditAddText")))
{
    setBackgroundColor(m_style.strip);
    m_back->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.back)
                m_actions.back();
        },
        ui::ControlEventTouchUpInside);
    m_forward->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.forward)
                m_actions.forward();
        },
        ui::ControlEventTouchUpInside);
    m_bookmark->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.bookmark)
                m_actions.bookmark();
        },
        ui::ControlEventTouchUpInside);
    m_newNote->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.newNote)
                m_actions.newNote();
        },
        ui::ControlEventTouchUpInside);
    setHistoryCounts(0, 0);
    m_field->setPlaceholder(localized("Search"));
    m_field->setTextColor(m_style.text);
    m_field->setBackgroundColor(m_style.field);
    m_field->setDelegate(this);
    for (const ui::ViewPtr &child : { ui::ViewPtr(m_back), ui::ViewPtr(m_forward), ui::ViewPtr(m_field),
             ui::ViewPtr(m_bookmark), ui::ViewPtr(m_newNote) })
        addSubview(child);
}

CvUIBrowseBar::~CvUIBrowseBar()
{
    m_field->setDelegate(nullptr);
}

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

void CvUIBrowseBar::setHits(const QList<SearchRecord> &hits)
{
    for (const auto &row : std::as_const(m_rows))
        row->removeFromSuperview();
    m_rows.clear();
    for (const SearchRecord &hit : hits) {
        if (m_rows.size() >= kMaxRows)
            break;
        // The row shows the words around the hit, marked, as the search drew them, over the
        // page number; it is opaque so the page under the list does not show through.
        auto row = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        row->setBackgroundColor(m_style.row);
        row->layer()->setBorderWidth(m_style.rowBorderWidth);
        row->layer()->setBorderColor(m_style.rowBorder);
        auto picture = std::make_shared<ui::ImageView>();
        picture->setImage(ui::Image::imageWithData(hit.image));
        picture->setContentMode(ui::ContentMode::ScaleAspectFit);
        picture->setUserInteractionEnabled(false);
        row->addSubview(picture);
        auto page = std::make_shared<ui::Label>();
        page->setText(localized("Page %1").arg(hit.page));
        page->setTextColor(m_style.text);
        page->setFont(ui::Font::systemFont(m_style.pageFontSize));
        page->setUserInteractionEnabled(false);
        row->addSubview(page);
        row->addTarget(
            [this, hit](ui::Control &, ui::Event *) {
                if (m_actions.pick)
                    m_actions.pick(hit);
            },
            ui::ControlEventTouchUpInside);
        addSubview(row);
        m_rows << row;
    }
    setNeedsLayout();
}

QSizeF CvUIBrowseBar::sizeThatFits(const QSizeF &) const
{
    return { m_style.margin * 6 + m_style.backWidth + m_style.forwardWidth
            + qMax(m_style.fieldWidth, m_style.resultWidth - m_style.margin - m_style.bookmarkWidth)
            + m_style.bookmarkWidth + m_style.newNoteWidth,
        m_style.height + m_rows.size() * m_style.rowHeight };
}

// The controls lie along the strip's foot; the hits are listed above the field, first hit on top.
void CvUIBrowseBar::layoutSubviews()
{
    const qreal top = m_rows.size() * m_style.rowHeight;
    qreal x = m_style.margin;
    m_back->setFrame(QRectF(x, top, m_style.backWidth, m_style.height));
    x += m_style.backWidth + m_style.margin;
    m_forward->setFrame(QRectF(x, top, m_style.forwardWidth, m_style.height));
    x += m_style.forwardWidth + m_style.margin;
    m_field->setFrame(
        QRectF(x, top + m_style.fieldInset, m_style.fieldWidth, m_style.height - 2 * m_style.fieldInset));
    const qreal fieldX = x;
    x += m_style.fieldWidth + m_style.margin;
    m_bookmark->setFrame(QRectF(x, top, m_style.bookmarkWidth, m_style.height));
    x += m_style.bookmarkWidth + m_style.margin;
    m_newNote->setFrame(QRectF(x, top, m_style.newNoteWidth, m_style.height));
    qreal y = 0;
    for (const auto &row : std::as_const(m_rows)) {
        row->setFrame(QRectF(fieldX, y, m_style.resultWidth, m_style.rowHeight));
        const QList<ui::ViewPtr> parts = row->subviews();
        for (const ui::ViewPtr &part : parts) {
            if (dynamic_cast<ui::ImageView *>(part.get()))
                part->setFrame(
                    QRectF(4, 2, m_style.resultWidth - 8, m_style.rowHeight - m_style.pageLine - 2));
            else if (dynamic_cast<ui::Label *>(part.get()))
                part->setFrame(QRectF(
                    6, m_style.rowHeight - m_style.pageLine, m_style.resultWidth - 12, m_style.pageLine));
        }
        y += m_style.rowHeight;
    }
}

bool CvUIBrowseBar::textFieldShouldReturn(ui::TextField *textField)
{
    if (textField == m_field.get() && m_actions.search)
        m_actions.search(m_field->text());
    return true;
}
