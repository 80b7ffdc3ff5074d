// The pane's book tip: a tap on a note's book marker in the outline or the map shows a bubble that
// names the book the note comes from (and who wrote it, in a shared notebook), with a button that
// opens the note at its page.
#include "notebook/NoteSearchViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FlatUIKit.h"
#include "base/views/JDFTooltipView.h"
#include "base/views/StudyPaneQuestions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "notebook/NotebookPaneHost.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"

#include <QRegularExpression>

namespace {

constexpr int kArrowUp = 0; // the bubble below the tapped point
constexpr int kArrowDown = 2; // the bubble above it

// Takes the shown tip (or the hint in its place) off the screen at once.
void hideTip(std::weak_ptr<ui::View> &slot)
{
    if (const auto tip = std::dynamic_pointer_cast<JDFTooltipView>(slot.lock()))
        tip->hideAnimated(false);
    else if (const auto other = slot.lock())
        other->removeFromSuperview();
    slot.reset();
}

} // namespace

void NoteSearchViewController::showBookTips(const QVariantMap &info)
{
    m_tooltipNote.reset();
    hideTip(m_bookToolTip);

    const auto note = info.value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>();
    if (!note || !isViewLoaded())
        return;
    m_tooltipNote = note;
    const QString bookTitle
        = CvModelTool::sharedInstance()->getBookMd5Title(info.value(QStringLiteral("bookmd5")).toString());
    const QPointF target = info.value(QStringLiteral("rect")).toRectF().center();
    const int direction = target.y() < view()->bounds().height() / 2 ? kArrowUp : kArrowDown;
    auto tip = std::make_shared<JDFTooltipView>(
        target, view(), bookTitleStringForNote(*note, bookTitle), direction, m_style.bookTipWidth);
    tip->setTooltipButtonTitle(pageNoStringForNote(*note));
    tip->setTextColour(toQColor(InterfaceTheme::defaultTextColor()));
    tip->setTooltipBackgroundColour(toQColor(InterfaceTheme::defaultBackgroundColor()));
    tip->setButtonTintColor(toQColor(InterfaceTheme::defaultTintColor()));
    tip->tooltipButton()->addTarget(
        [this](ui::Control &, ui::Event *) { goTipPage(); }, ui::ControlEventTouchUpInside);
    tip->showInView(view());
    m_bookToolTip = tip;
}

QString NoteSearchViewController::bookTitleStringForNote(
    const CvBookNote &note, const QString &bookTitle) const
{
    QString author;
    if (const StudyPaneQuestions *workspace = StudyPaneQuestions::current();
        workspace && !note.author().isEmpty()) {
        const QString name
            = workspace->userGroupMap().value(note.author()).toMap().value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            author = name + QLatin1Char('\n');
    }
    const int index = note.bookIndex();
    if (index < 1)
        return author + bookTitle;
    return author + QStringLiteral(" (%1) %2").arg(index).arg(bookTitle);
}

QString NoteSearchViewController::pageNoStringForNote(const CvBookNote &note)
{
    static const QRegularExpression pdfPosition(QStringLiteral("^[.0-9]+(,[.0-9]+)+$"));
    const QString startpos = note.startpos();
    if (pdfPosition.match(startpos).hasMatch() && note.startpage().isValid())
        return localized("MarkTitlePDF")
                   .replace(QLatin1String("%d"), QString::number(note.startpage().toInt()))
            + QStringLiteral(" >>");
    const QStringList parts = startpos.split(QLatin1Char('|'));
    if (parts.size() < 3)
        return {};
    const int percent = int(parts.at(2).toDouble() * 100);
    QString text = localized("MarkTitleEPUB");
    // The page first, then the percent within it.
    const qsizetype first = text.indexOf(QLatin1String("%d"));
    if (first >= 0)
        text.replace(first, 2, QString::number(note.startpage().toInt()));
    const qsizetype second = text.indexOf(QLatin1String("%d"));
    if (second >= 0)
        text.replace(second, 2, QString::number(percent));
    return text.replace(QLatin1String("%%"), QLatin1String("%")) + QStringLiteral(" >>");
}

void NoteSearchViewController::goTipPage()
{
    const std::shared_ptr<CvBookNote> note = m_tooltipNote;
    dismissBookTips();
    if (!note)
        return;
    // The keys stop at the first missing value: a note with no page of its own and no link to one
    // opens nothing.
    QVariantMap info;
    const QString onBook = note->noteidOnBook();
    if (!onBook.isEmpty()) {
        info.insert(QStringLiteral("noteid"), onBook);
        info.insert(QStringLiteral("topicid"), note->topicid());
        info.insert(QStringLiteral("noselect"), false);
    }
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayOpenBookDigest", info,
        m_style.openFromTipMs, [this, info] { delayOpenBookDigest(info); });
}

void NoteSearchViewController::delayOpenBookDigest(const QVariantMap &info)
{
    fnd::NotificationCenter::defaultCenter().post(
        notif::kOpenBookDigestView, static_cast<const void *>(this), info);
}

void NoteSearchViewController::dismissBookTips()
{
    hideTip(m_bookToolTip);
    m_tooltipNote.reset();
    m_bookToolTipDismissDate = fnd::Clock::now();
}
