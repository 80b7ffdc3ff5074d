// The focus bar: the notebook's focus note with the path of its ancestors up to the whole
// notebook. Everything is read again from the notebook's options on each pass, so the bar has no
// state of its own; moving the focus is one undo step written through the commit path.
#include "notebook/NoteSearchViewController.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// Draws the focus bar and moves the focus when an ancestor is clicked. updateFoucsNote fills the
// buttons and returns the height the bar takes, which updateFromFocusChanged uses to place the
// outline and the map below it. An ancestor button's tag is its position in the path plus one, and
// tag 0 stands for the whole notebook. focusAncestorClick builds the path again with the same
// helper to turn the tag back into a note, so the order of the path and the numbering must change
// together.
constexpr int kSeparatorTag = 1941;
const QString kFocusNoteIdKey = QStringLiteral("FocusNoteId");

// The focus note of the current notebook, or null (none set, or naming a deleted note).
std::shared_ptr<CvBookNote> focusNoteOf(const QString &topicid)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic
        = tool && !topicid.isEmpty() ? tool->getTopicFromId(topicid) : nullptr;
    return topic ? topic->focusNote() : nullptr;
}

// From the top-most ancestor down to the direct parent; a loop in the child lists ends the path
// at the first note met again.
QList<std::shared_ptr<CvBookNote>> ancestorPath(const CvBookNote &note)
{
    QList<std::shared_ptr<CvBookNote>> path;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return path;
    // The note's own id goes in first, so a chain that leads back to the starting note ends there
    // and never lists it as its own ancestor.
    QSet<QString> seen { note.noteid() };
    for (auto parent = tool->getParentNote(note.noteid()); parent && !seen.contains(parent->noteid());
         parent = tool->getParentNote(parent->noteid())) {
        seen.insert(parent->noteid());
        // The walk goes upwards, so prepending puts the top first: for D under C under B under A
        // it meets C, B, A and returns A, B, C.
        path.prepend(parent);
    }
    return path;
}

// The picture of a question part's painting, or a null image.
ui::Image paintImage(const QVariantMap &part)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString hash = part.value(QStringLiteral("paint")).toString();
    return tool && !hash.isEmpty() ? ui::Image(tool->getImageFromHash(hash)) : ui::Image();
}

} // namespace

qreal NoteSearchViewController::updateFoucsNote()
{
    // Zero means that the bar takes no room, which lets the caller give the full height to the
    // outline and the map.
    if (m_currTopic.isEmpty() || !isViewLoaded())
        return 0;
    NotebookPaneViews &v = m_views;
    const std::shared_ptr<CvBookNote> focus = focusNoteOf(m_currTopic);
    if (!focus) {
        v.focusContainer->setHidden(true);
        return 0;
    }
    // A question part that is neither text nor a picture shows as an empty title without image.
    const QVariant question = focus->questionPart();
    ui::Button &button = *v.focusButton;
    if (question.typeId() == QMetaType::QVariantMap) {
        // Title and image are both set in either branch, because the button is reused and would
        // otherwise keep what the previous focus note left on it.
        button.setTitle(QString(), ui::ControlStateNormal);
        const ui::Image image = paintImage(question.toMap());
        const QSizeF room = button.bounds().size();
        // The picture is fitted into the button with its proportions kept; a null image skips the
        // scaling and just clears the button.
        button.setImage(image.isNull() ? image
                                       : ui::Image(image.qimage().scaled(
                                           room.toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)),
            ui::ControlStateNormal);
    } else {
        button.setTitle(question.typeId() == QMetaType::QString ? question.toString() : QString(),
            ui::ControlStateNormal);
        button.setImage(ui::Image(), ui::ControlStateNormal);
    }

    const QList<std::shared_ptr<CvBookNote>> path = ancestorPath(*focus);
    // The loop runs over a copy of the list, since removing a separator changes the container's
    // subviews during the walk.
    for (const ui::ViewPtr &sub : QList<ui::ViewPtr>(v.focusContainer->subviews())) {
        // Separators are made anew on each pass and known only by this tag; without the removal
        // they would pile up.
        if (sub->tag() == kSeparatorTag)
            sub->removeFromSuperview();
    }
    const QColor text = toQColor(InterfaceTheme::defaultTextColor());
    const auto separatorAfter = [&](const ui::Button &b) {
        const QRectF f = b.frame();
        // The label fills a strip 30 wide starting at the button's right edge, so the buttons'
        // frames must be set before this runs.
        auto label = std::make_shared<ui::Label>(QRectF(f.right(), f.y(), 30, f.height()));
        label->setText(QStringLiteral(">"));
        label->setFont(ui::Font::systemFont(14));
        label->setBackgroundColor(Qt::transparent);
        label->setTextColor(text);
        label->setTag(kSeparatorTag);
        v.focusContainer->addSubview(label);
    };
    ui::Button &all = *v.focusAncestorButtons[0];
    all.setTitle(QCoreApplication::translate("Localizable", "ViewAllBooks"), ui::ControlStateNormal);
    // Tag 0 matches no ancestor in focusAncestorClick, so a click here clears the focus.
    all.setTag(0);
    all.setHidden(false);
    separatorAfter(all);
    // The first button is taken by the whole notebook. With five buttons, a path of two shows two
    // ancestors; a path of six shows the four top-most and leaves out the two nearest the focus
    // note.
    const int shown = qMin(int(v.focusAncestorButtons.size()) - 1, int(path.size()));
    for (int k = 1; k < int(v.focusAncestorButtons.size()); ++k) {
        ui::Button &b = *v.focusAncestorButtons[k];
        b.setTag(k);
        b.setHidden(k > shown);
        if (k > shown)
            continue;
        // Button k shows path entry k - 1; the check above keeps k within the path.
        const QVariant part = path.at(k - 1)->questionPart();
        if (part.typeId() == QMetaType::QVariantMap) {
            b.setTitle(QString(), ui::ControlStateNormal);
            b.setImage(paintImage(part.toMap()), ui::ControlStateNormal);
        } else {
            b.setTitle(part.typeId() == QMetaType::QString ? part.toString().trimmed() : QString(),
                ui::ControlStateNormal);
            b.setImage(ui::Image(), ui::ControlStateNormal);
        }
        separatorAfter(b);
    }
    v.focusContainer->setHidden(false);
    return v.focusContainer->frame().height();
}

void NoteSearchViewController::updateFromFocusChanged()
{
    if (!isViewLoaded())
        return;
    const qreal height = updateFoucsNote();
    const QRectF c = m_views.containerView->bounds();
    for (ui::View *container : { m_views.outlineContainer.get(), m_views.mindmapContainer.get() }) {
        const QRectF f = container->frame();
        // Only the vertical extent changes: with a container 600 high and a bar of 40, both views
        // start 40 below its top and are 560 high. A hidden bar gives them the whole 600.
        container->setFrame(QRectF(f.x(), c.y() + height, f.width(), c.height() - height));
    }
}

void NoteSearchViewController::focusClick()
{
    const std::shared_ptr<CvBookNote> focus = focusNoteOf(m_currTopic);
    if (!focus)
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView, static_cast<const void *>(this),
        { { QStringLiteral("noteid"), focus->noteid() }, { QStringLiteral("topicid"), focus->topicid() },
            { QStringLiteral("noselect"), false }, { QStringLiteral("NoteClick"), true },
            { QStringLiteral("FromNotebook"), true } });
}

void NoteSearchViewController::focusAncestorClick(int tag)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic
        = tool && !m_currTopic.isEmpty() ? tool->getTopicFromId(m_currTopic) : nullptr;
    const std::shared_ptr<CvBookNote> focus = topic ? topic->focusNote() : nullptr;
    if (!focus)
        return;
    const QList<std::shared_ptr<CvBookNote>> path = ancestorPath(*focus);
    // Tag 2 picks the second entry from the top. Tag 0, or a tag beyond a path that has become
    // shorter since the bar was drawn, gives null, and the focus is then cleared.
    const std::shared_ptr<CvBookNote> target = tag >= 1 && tag - 1 < path.size() ? path.at(tag - 1) : nullptr;
    {
        // The edit is opened before the first change, so that unfolding the note and storing the
        // new focus belong to the same step.
        EditCommit edit(QStringLiteral("changeFocusNote"), { { QStringLiteral("topicid"), m_currTopic } });
        // The whole map is written back below, so it starts from the stored options to keep the
        // other keys.
        QVariantMap options = topic->options().value_or(QVariantMap());
        if (target) {
            // The new focus note shows its children.
            target->setMindclose(false);
            options.insert(kFocusNoteIdKey, target->noteid());
        } else {
            options.remove(kFocusNoteIdKey);
        }
        topic->setOptions(options);
        edit.commit();
    }
    // The panes are told once the edit is committed and its scope has ended.
    EditCommit::tellPanes(StoreChange { StoreChange::Notebook, m_currTopic }, nullptr);
    if (m_noteMindMap) {
        const void *self = static_cast<const void *>(this);
        // Cancelling the waiting call leaves a single zoom after several quick clicks, timed from
        // the last one.
        fnd::DelayedCalls::cancel(self, "zoomWholeMap", {});
        fnd::DelayedCalls::perform(self, "zoomWholeMap", {}, m_style.restorePosMs, [this] {
            // The map may have gone during the delay, so it is checked again.
            if (m_noteMindMap)
                m_noteMindMap->zoomSelectionSet({});
        });
    }
}
