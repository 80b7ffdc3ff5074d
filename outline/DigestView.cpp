#include "outline/DigestView.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"

namespace {
constexpr qreal kPadding = 12;
constexpr qreal kFontSize = 15;

DigestView::TextCommentHandler &textCommentHandler()
{
    static DigestView::TextCommentHandler handler; // main thread only
    return handler;
}

QString noteId(const std::shared_ptr<CvBookNote> &note)
{
    return note ? note->noteid() : QString();
}
} // namespace

DigestView::DigestView(const QRectF &frame, bool miniMode)
    : ui::View(frame)
    , m_miniMode(miniMode)
{
    m_label = std::make_shared<ui::Label>();
    m_label->setFont(ui::Font::systemFont(kFontSize));
    m_label->setNumberOfLines(0);
    m_label->setBackgroundColor(Qt::transparent);
    addSubview(m_label);
    layoutSubviews();
}

DigestView::~DigestView() = default;

void DigestView::refresh()
{
    ++m_renderCount;
    const std::shared_ptr<CvBookNote> note = firstNote();
    QString text;
    if (note) {
        text = note->notetitle().trimmed();
        if (text.isEmpty())
            text = note->highlight_text().trimmed();
    }
    m_label->setText(text);
    setNeedsLayout();
}

void DigestView::layoutSubviews()
{
    const QRectF b = bounds().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const qreal height = qMin(b.height(), m_label->sizeThatFits(QSizeF(b.width(), 0)).height());
    m_label->setFrame(QRectF(b.x(), b.y(), qMax<qreal>(0, b.width()), qMax<qreal>(0, height)));
}

void DigestView::addText(ui::View *)
{
    CallTrace::record(QStringLiteral("DigestView::addText:"), { { "noteid", noteId(firstNote()) } });
    if (textCommentHandler())
        textCommentHandler()(firstNote(), -1);
}

void DigestView::openTextNoteEditor(const QVariantMap &subNote)
{
    const auto note = subNote.value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>();
    const int index = subNote.value(QStringLiteral("index")).toInt();
    CallTrace::record(QStringLiteral("DigestView::openTextNoteEditor:"),
        { { "noteid", noteId(note) }, { "index", index } });
    if (textCommentHandler())
        textCommentHandler()(note, index);
}

void DigestView::editNoteTitle(const std::shared_ptr<CvBookNote> &note)
{
    CallTrace::record(QStringLiteral("DigestView::editNoteTitle:"), { { "noteid", noteId(note) } });
}

void DigestView::addAudio(ui::View *)
{
    CallTrace::record(QStringLiteral("DigestView::addAudio:"), { { "noteid", noteId(firstNote()) } });
}

void DigestView::addImage(ui::View *)
{
    CallTrace::record(QStringLiteral("DigestView::addImage:"), { { "noteid", noteId(firstNote()) } });
}

void DigestView::addPaint(ui::View *)
{
    CallTrace::record(QStringLiteral("DigestView::addPaint:"), { { "noteid", noteId(firstNote()) } });
}

void DigestView::setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note)
{
    CallTrace::record(
        QStringLiteral("DigestView::setNoteTitle:note:"), { { "text", text }, { "noteid", noteId(note) } });
}

void DigestView::setNoteHighlight(const QString &text, const std::shared_ptr<CvBookNote> &note)
{
    CallTrace::record(QStringLiteral("DigestView::setNoteHighlight:note:"),
        { { "text", text }, { "noteid", noteId(note) } });
}

void DigestView::editOver()
{
    CallTrace::record(QStringLiteral("DigestView::editOver"));
}

void DigestView::setTextCommentHandler(TextCommentHandler handler)
{
    textCommentHandler() = std::move(handler);
}
