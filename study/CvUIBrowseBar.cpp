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

constexpr qreal kMargin = 6;
constexpr qreal kBackWidth = 56;
constexpr qreal kForwardWidth = 76;
constexpr qreal kFieldWidth = 220;
constexpr qreal kBookmarkWidth = 120;
constexpr qreal kNewNoteWidth = 120;
// Light enough that a shot of the page never counts the strip among the page's dark marks.
const QColor kTitle(70, 110, 190);
const QColor kDisabledTitle(170, 170, 170);
const QColor kText(110, 110, 110);
const QColor kStrip(236, 236, 236, 230);
const QColor kField(250, 250, 250);
const QColor kRow(255, 255, 255);
const QColor kRowBorder(210, 210, 210);
// A result row: the strip the search drew around its hit (700 : 154), and the page line under it.
constexpr qreal kResultWidth = 320;
constexpr qreal kPageLine = 14;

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
    setBackgroundColor(kStrip);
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
    m_field->setTextColor(kText);
    m_field->setBackgroundColor(kField);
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
    button->setTitleColor(kTitle, ui::ControlStateNormal);
    button->setTitleColor(kDisabledTitle, ui::ControlStateDisabled);
    return button;
}

void CvUIBrowseBar::setHistoryCounts(int back, int forward)
{
    m_back->setEnabled(back > 0);
    m_forward->setEnabled(forward > 0);
}

void CvUIBrowseBar::setHits(const QVariantList &hits)
{
    for (const auto &row : std::as_const(m_rows))
        row->removeFromSuperview();
    m_rows.clear();
    for (const QVariant &value : hits) {
        if (m_rows.size() >= kMaxRows)
            break;
        const QVariantMap hit = value.toMap();
        // The row shows the words around the hit, marked, as the search drew them, over the
        // page number; it is opaque so the page under the list does not show through.
        auto row = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        row->setBackgroundColor(kRow);
        row->layer()->setBorderWidth(1);
        row->layer()->setBorderColor(kRowBorder);
        auto picture = std::make_shared<ui::ImageView>();
        picture->setImage(ui::Image::imageWithData(hit.value(QStringLiteral("image")).toByteArray()));
        picture->setContentMode(ui::ContentMode::ScaleAspectFit);
        picture->setUserInteractionEnabled(false);
        row->addSubview(picture);
        auto page = std::make_shared<ui::Label>();
        page->setText(localized("Page %1").arg(hit.value(QStringLiteral("page")).toInt()));
        page->setTextColor(kText);
        page->setFont(ui::Font::systemFont(11));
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
    return { kMargin * 6 + kBackWidth + kForwardWidth
            + qMax(kFieldWidth, kResultWidth - kMargin - kBookmarkWidth) + kBookmarkWidth + kNewNoteWidth,
        kHeight + m_rows.size() * kRowHeight };
}

void CvUIBrowseBar::layoutSubviews()
{
    qreal x = kMargin;
    m_back->setFrame(QRectF(x, 0, kBackWidth, kHeight));
    x += kBackWidth + kMargin;
    m_forward->setFrame(QRectF(x, 0, kForwardWidth, kHeight));
    x += kForwardWidth + kMargin;
    m_field->setFrame(QRectF(x, 3, kFieldWidth, kHeight - 6));
    const qreal fieldX = x;
    x += kFieldWidth + kMargin;
    m_bookmark->setFrame(QRectF(x, 0, kBookmarkWidth, kHeight));
    x += kBookmarkWidth + kMargin;
    m_newNote->setFrame(QRectF(x, 0, kNewNoteWidth, kHeight));
    qreal y = kHeight;
    for (const auto &row : std::as_const(m_rows)) {
        row->setFrame(QRectF(fieldX, y, kResultWidth, kRowHeight));
        const QList<ui::ViewPtr> parts = row->subviews();
        for (const ui::ViewPtr &part : parts) {
            if (dynamic_cast<ui::ImageView *>(part.get()))
                part->setFrame(QRectF(4, 2, kResultWidth - 8, kRowHeight - kPageLine - 2));
            else if (dynamic_cast<ui::Label *>(part.get()))
                part->setFrame(QRectF(6, kRowHeight - kPageLine, kResultWidth - 12, kPageLine));
        }
        y += kRowHeight;
    }
}

bool CvUIBrowseBar::textFieldShouldReturn(ui::TextField *textField)
{
    if (textField == m_field.get() && m_actions.search)
        m_actions.search(m_field->text());
    return true;
}
