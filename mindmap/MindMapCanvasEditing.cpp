// Typing a node's text where the map draws it: the editor opened over the clicked label (title,
// excerpt, a comment, or the free slot of a new comment), the text it hands back stored in the note
// as one undo step, and the new note a double click on an empty spot makes and titles at once.
#include "mindmap/MindMapCanvas.h"

#include "base/HighlightText.h"
#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/SenderKey.h"
#include "base/views/CoachingCounters.h"
#include "base/views/CvThemeColors.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/NoteTitleBackView.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NoteTextEdit.h"
#include "notes/comments/InlineComment.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rtf/RtfReader.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"

#include <QTextDocument>

#include <optional>

namespace {

// Names the wait between a tap on a label and the opening of the editor. A further tap cancels it.
const QByteArray kTitleHighlight = QByteArrayLiteral("titleHighlight:");
const QByteArray kUpdateHashtags = QByteArrayLiteral("UpdateHashtags");
const QByteArray kFirstResponder = QByteArrayLiteral("editorFirstResponder");
constexpr int kFollowStartMs = 50;
constexpr int kUpdateHashtagsDelayMs = 2000;
// The size a new node is given before it has a title.
constexpr qreal kNewNoteWidth = 400;
constexpr qreal kNewNoteHeight = 150;
const QString kNewNoteStyle = QStringLiteral("tarnel-annotation1c");
const QColor kNewCommentBorder(0, 0, 255);

QString typeOf(const QVariantMap &item)
{
    return item.value(QStringLiteral("type")).toString();
}

// The view the editor is laid over: the workspace if there is one, otherwise the canvas's window.
// It can be null, and then no editor is opened.
ui::View *boardOf(const MindMapCanvas &canvas)
{
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    ui::View *board = host ? host->workspaceView() : nullptr;
    return board ? board : canvas.window();
}

} // namespace

// ---- Opening the editor -----------------------------------------------------------------------------

void MindMapCanvas::clearEditBackView()
{
    // Only lets go of the editor. Nothing is stored here; that is the work of endEditing.
    m_editBackView.reset();
}

void MindMapCanvas::endEditing()
{
    // A reference of its own, because storing the text can lead back into this canvas and clear
    // m_editBackView while the editor is still in use below.
    const std::shared_ptr<NoteTitleBackView> open = m_editBackView;
    if (!open)
        return;
    // An editor closed before its focus call ran must not be given the keyboard afterwards.
    fnd::DelayedCalls::cancel(senderKey(this), kFirstResponder, {});
    // Ending the text view's editing stores its text; an editor that never began is stored here.
    if (open->editor() && open->textView() && open->textView()->isEditing())
        open->textView()->resignFirstResponder();
    // The editor is asked for again because the step above may have cleared it, in which case the
    // text is not stored a second time.
    if (open->editor() && open->textView())
        open->textViewDidEndEditing(open->textView().get());
    open->removeFromSuperview();
    // Calls still waiting for this view test editor() and do nothing once it is null.
    open->setEditor(nullptr);
    // Storing the text may have put another editor in the member, and that one is kept.
    if (m_editBackView == open)
        m_editBackView.reset();
}

void MindMapCanvas::startEditAtPoint(const QPointF &point)
{
    // Before any test, so that a tap which hits nothing also stops the edit that an earlier tap
    // had set off.
    fnd::DelayedCalls::cancel(senderKey(this), kTitleHighlight, {});
    // The point is in canvas coordinates, so the visible part of the scroll view is brought into
    // them. A point outside that part opens nothing.
    if (m_parentScrollView
        && !m_parentScrollView->convertRectTo(m_parentScrollView->bounds(), this).contains(point))
        return;
    for (qsizetype i = m_notes.size() - 1; i >= 0; --i) {
        const auto node = m_notes[i];
        if (node->isHidden() || !node->frame().contains(point) || !node->note())
            continue;
        // A node that is read-only, or whose text was not hit, does not end the search: a node
        // beneath it at the same point may still be edited.
        if (!NoteEditability::isEditable(node->note().get()) || !node->checkTapCharIndex(point))
            continue;
        setSelViewLst({ { node, nullptr } });
        m_focusNote = node;
        // The node waits in m_focusNote. If that is cleared in the meantime, titleHighlight finds
        // nothing and returns.
        fnd::DelayedCalls::perform(
            senderKey(this), kTitleHighlight, {}, kEditDelayMs, [this] { titleHighlight(); });
        return;
    }
}

void MindMapCanvas::titleHighlight()
{
    const auto node = m_focusNote;
    if (!node)
        return;
    // beginEditNote reads the clicked label and the caret position from the node, so the click may
    // be cleared only afterwards.
    beginEditNote(node);
    node->clearLastLabelClick();
}

void MindMapCanvas::beginEditNote(const std::shared_ptr<MindMapNote> &node, bool)
{
    if (!node || !node->note())
        return;
    // Stores the text of an editor that is still open before the note's text is read below, so
    // that the new editor starts from what was just typed.
    endEditing();
    ui::View *board = boardOf(*this);
    if (!board)
        return;
    const std::shared_ptr<CvBookNote> note = node->note();
    // Without a clicked label, as for a new note, the label with sub index 1 is used, which is the
    // title.
    const MindMapLabel clicked = node->lastLabelClick();
    const MindMapLabel label = clicked.valid ? clicked : node->labelOfSubIndex(1);
    const QRectF r = label.rect.isEmpty() ? QRectF() : label.rect;

    auto text = std::make_shared<ui::TextView>(r);
    QFont font = label.valid ? label.font : QFont();
    if (!label.valid)
        font.setBold(true);
    const qreal scale = node->fontScale() > 0 ? node->fontScale() : 1;
    // The font is halved and freed of the node's scale, and setFontScaleFactor below puts both
    // back together with the zoom. A label of 48 points at scale 1.5 becomes 16 here. At zoom 0.8
    // the factor is 2.4, which shows it at 38.4, the same as 48 * 0.8.
    font.setPointSizeF(std::max<qreal>(1, (label.valid ? font.pointSizeF() : 48) * 0.5 / scale));

    // The part of the note being edited: up to 1 is the title, 2 the excerpt, and from 3 on the
    // comment at index s - 3. One past the last comment stands for a new one.
    const int s = int(node->lastNoteSubIndex());
    const qreal p = node->questionMode() ? 0.3 : (s == 2 ? 0.1 : 0.5);
    auto back = std::make_shared<NoteTitleBackView>(board->bounds());
    // In the view tree first: the rectangles below are converted into it.
    board->addSubview(back);
    back->setEditor(this);
    back->setMnote(node);
    back->setTextView(text);
    back->setInputFrame(m_parentScrollView
            ? m_parentScrollView->convertRectTo(m_parentScrollView->bounds(), back.get())
            : board->bounds());
    // An empty range at the clicked character, which places the caret. The excerpt and a link's
    // quotation replace it below, because there the position shown is not the position in the
    // stored text.
    back->setSelectedRange({ int(node->lastLabelClickIndex()), 0 });
    back->setSubIndexOfNote(s);
    text->setFont(font);

    // The text by part.
    if (s <= 1) {
        text->setText(note->notetitle());
    } else if (s == 2) {
        back->setSupportReturn(true);
        text->setText(note->highlight_text());
        back->setSelectedRange(
            { correctLabelClickIndex(note->highlight_text(), int(node->lastLabelClickIndex())), 0 });
    } else {
        back->setSupportReturn(true);
        const QVariantList items = note->notes();
        // With two comments, 3 and 4 edit them, while 5 gives the index 2, which is past the end,
        // and the text stays empty for a new comment.
        if (s - 3 < items.size()) {
            const QVariantMap item = items.at(s - 3).toMap();
            const QString type = typeOf(item);
            if (type == QLatin1String("TextNote")) {
                text->setAllowsEditingTextAttributes(true);
                text->setText(item.value(QStringLiteral("text")).toString());
            } else if (type == QLatin1String("HtmlNote")) {
                text->setAllowsEditingTextAttributes(true);
                QTextDocument document;
                // A rich comment whose RTF does not read (or reads as nothing while the comment has
                // text) opens as its plain text.
                const QString plain = item.value(QStringLiteral("text")).toString();
                if (rtf::RtfReader::read(item.value(QStringLiteral("rtf")).toByteArray(), &document)
                    && (plain.isEmpty() || !document.isEmpty()))
                    text->setAttributedText(ui::TextFormats::read(document, font));
                else
                    text->setText(plain);
            } else if (type == QLatin1String("LinkNote")) {
                // For a link the text edited is the quotation, kept under its own key, and not the
                // item's `text`.
                const QString quoted = item.value(QStringLiteral("q_htext")).toString();
                text->setText(quoted);
                back->setSelectedRange(
                    { correctLabelClickIndex(quoted, int(node->lastLabelClickIndex())), 0 });
            }
        } else {
            text->setAllowsEditingTextAttributes(true);
        }
    }
    text->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    text->setTextInsets({});
    text->setBackgroundColor(Qt::transparent);

    // The container: the node's colour over the theme's blend colour, at the label's place.
    RgbaColor fill = node->backgroundColor();
    // A node without a colour of its own counts as white, so there is something to mix with the
    // theme's blend colour.
    if (fill.alpha <= 0)
        fill = RgbaColor::white();
    auto container = std::make_shared<ui::View>(convertRectTo(r, back.get()));
    container->setBackgroundColor(
        toQColor(RgbaColor::mix(fill, InterfaceTheme::defaultHighlightBlendColor(), p)));
    // Shown at the node's size on screen; ranges and the caret stay those of the unscaled text.
    text->setFontScaleFactor(scale * zoomScale() * 2);
    text->setFrame(container->bounds());
    // The slot of a new comment is told apart by a blue rounded border, measured from its height:
    // at 60 high the radius is 20 and the text is inset by 12 and 30.
    if (note && s == int(note->notes().size()) + 3) {
        const qreal h = container->bounds().height();
        container->layer()->setCornerRadius(h / 3);
        container->layer()->setBorderWidth(1);
        container->layer()->setBorderColor(kNewCommentBorder);
        text->setTextInsets({ h / 5, h / 2, h / 5, h / 2 });
    }
    text->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    container->addSubview(text);
    back->addSubview(container);
    back->setContainerView(container);
    m_editBackView = back;

    // The delayed calls hold the view weakly, so a closed editor is not kept alive by them. The
    // first one is keyed by the view itself and not by the canvas, and cancelling the canvas's
    // focus call leaves it alone.
    const std::weak_ptr<NoteTitleBackView> weak = back;
    const QDateTime since = fnd::Clock::now();
    fnd::DelayedCalls::perform(
        static_cast<const void *>(back.get()), "delayRefreshEdit", {}, kFollowStartMs, [weak, since, r] {
            if (const auto b = weak.lock())
                b->delayRefreshEdit(since, r);
        });
    fnd::DelayedCalls::cancel(senderKey(this), kFirstResponder, {});
    fnd::DelayedCalls::perform(senderKey(this), kFirstResponder, {}, kEditDelayMs, [weak] {
        const auto b = weak.lock();
        // The view may outlive its closing, so the editor is tested as well: endEditing sets it to
        // null.
        if (b && b->editor() && b->textView()) {
            // The caret kept for editing: the editor starts there.
            b->textView()->setSelectedRange(b->selectedRange());
            b->textView()->becomeFirstResponder();
        }
    });
}

// Turns a character position in the text as shown into the matching one in the text as stored.
int MindMapCanvas::correctLabelClickIndex(const QString &text, int index)
{
    return HighlightText::storedIndexOfShown(text, index);
}

// ---- Storing the text ---------------------------------------------------------------------------------

void MindMapCanvas::setNoteTitle(ui::TextView *textView, const std::shared_ptr<MindMapNote> &node, int s)
{
    if (!textView || !node || !node->note())
        return;
    const std::shared_ptr<CvBookNote> m = node->note();
    const QString typed = textView->text();
    // Copied now because the note may be deleted below, and the panes are told about its topic
    // after that.
    const QString topicid = m->topicid();
    const QVariantMap info { { QStringLiteral("noteid"), m->noteid() },
        { QStringLiteral("topicid"), topicid } };
    CvModelTool *tool = CvModelTool::sharedInstance();
    auto &center = fnd::NotificationCenter::defaultCenter();

    // Typing can change the node's size and so move other nodes of its tree. The root's bounds
    // before and after the layout are united, so that both the places left and those newly taken
    // are drawn again. A node without a root above it is its own root.
    const auto relayout = [&] {
        const auto root = node->rootParent() ? node->rootParent() : node;
        const QRectF b0 = root->allBounds();
        node->layoutChildren();
        const QRectF b1 = root->allBounds();
        refreshSelViews();
        setNeedsDisplayInRect(b0.united(b1), root);
    };
    const auto modified = [&] {
        center.post(notif::kReloadDigestNotes, senderKey(this),
            { { QStringLiteral("note"), QVariant::fromValue(m) },
                { QStringLiteral("command"), QStringLiteral("modify") } });
    };

    // False means the text was the same as before. The callers then return at once, without
    // raising a counter or telling the other panes.
    const auto stored = [&](const NoteTextEdit::Result &result) {
        if (!result.changed)
            return false;
        node->refresh();
        relayout();
        modified();
        return true;
    };

    if (s <= 1) {
        // Emptiness alone does not delete: a note with links, comments, a picture or an excerpt
        // just loses its title through setTitle.
        if (typed.isEmpty() && m->mindlinks().isEmpty() && m->notes().isEmpty()
            && m->highlight_pic().isEmpty() && m->highlight_text().isEmpty()) {
            // An emptied note with nothing else goes (a new note left without a title).
            node->removeFromParent();
            m_notes.removeAll(node);
            setNotes(m_notes);
            // Selection and focus would otherwise go on holding the node that has just been
            // removed.
            setSelViewLst({});
            if (m_focusNote == node)
                m_focusNote.reset();
            {
                EditCommit edit(QStringLiteral("deleteNoteTree"), info);
                if (tool)
                    tool->deleteBookNoteTree(m->noteid(), authorForWriting());
                edit.commit();
            }
            refreshTiles();
        } else {
            if (!stored(NoteTextEdit::setTitle(*m, typed)))
                return;
            CoachingCounters::raise(CoachingTask::NoteTitle);
            setNeedsDisplayInRect(node->frame(), node);
        }
    } else if (s == 2) {
        if (!stored(NoteTextEdit::setExcerpt(*m, typed)))
            return;
    } else {
        // Counted before setComment adds to the list, since the test for a new comment is repeated
        // afterwards. With two comments and s at 5, n + 3 is 5. Counted later it would be 6 and
        // the test would fail.
        const int n = int(m->notes().size());
        const QVariantMap item = InlineComment::commentItem(textView->attributedText(), textView->font(),
            textView->textColor(), {}, InlineComment::HashtagRule::None);
        const StudyPaneQuestions *host = StudyPaneQuestions::current();
        // An author is named only for a new comment. For an existing one it is left empty.
        const QString author = host && s == n + 3 ? host->authorOfEdit(m.get()) : QString();
        const NoteTextEdit::Result result = NoteTextEdit::setComment(*m, s - 3, item, author);
        if (result.hashtagsGrew) {
            // Each comment that brings new hashtags restarts the wait, so several stored in quick
            // succession lead to a single notification, two seconds after the last.
            fnd::DelayedCalls::cancel(senderKey(this), kUpdateHashtags, {});
            fnd::DelayedCalls::perform(senderKey(this), kUpdateHashtags, {}, kUpdateHashtagsDelayMs, [this] {
                fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtags, senderKey(this));
            });
        }
        if (!stored(result))
            return;
        if (s == n + 3)
            CoachingCounters::raise(CoachingTask::NoteComment);
    }
    // Reached after a deletion or a real change, as the unchanged cases have returned above. The
    // sender key goes along to say where the change came from.
    EditCommit::tellPanes(StoreChange { StoreChange::Note, topicid }, senderKey(this));
}

// ---- New notes ----------------------------------------------------------------------------------------

std::shared_ptr<MindMapNote> MindMapCanvas::createNewGroup(const QPointF &point, bool edit)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    AppStoreServices *services = AppStoreServices::current();
    // Tested before anything is touched: a read-only map, or a missing tool or service, gives null
    // and leaves all as it was.
    if (!tool || !services || (m_parentScrollView && m_parentScrollView->readOnly()))
        return nullptr;
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    if (host)
        host->closeNoteEdit();
    const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : QString();
    const auto topic = tool->getTopicFromId(topicid);
    // A topic that is not found counts as style 0, which lays the children out to the right.
    const int mapStyle = topic ? topic->mapStyle().toInt() : 0;
    const QString id = services->GetUUID();
    QString bookmd5 = m_parentScrollView ? m_parentScrollView->currBook() : QString();
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    // With two panes side by side the new note belongs to the book the host reports, if it names
    // one, and not to the scroll view's current book.
    if (workspace && workspace->displayMode() == StudyDisplayMode::SideBySide && host
        && !host->md5real().isEmpty())
        bookmd5 = host->md5real();

    auto node = std::make_shared<MindMapNote>();
    {
        EditCommit commit(QStringLiteral("newGroupNote"),
            { { QStringLiteral("noteid"), id }, { QStringLiteral("topicid"), topicid } });
        const auto m = tool->makeNote(id, topicid, bookmd5);
        if (!m)
            return nullptr;
        m->setStartpage(0);
        m->setEndpage(0);
        m->setHighlight_style(kNewNoteStyle);
        // The same point becomes the top left corner of the node's frame below, so the node
        // appears where a later load from the store will place it.
        m->setMindposByPoint(point);
        tool->updateTopicMindlinks(topicid, m);
        fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, senderKey(this),
            { { QStringLiteral("note"), QVariant::fromValue(m) },
                { QStringLiteral("command"), QStringLiteral("new") } });
        node->setFrame(QRectF(point, QSizeF(kNewNoteWidth, kNewNoteHeight)));
        node->setLayoutMode(
            mapStyle == 1 ? MindMapNote::LayoutMode::CentredBelow : MindMapNote::LayoutMode::ChildrenRight);
        node->setNote(m);
        // The list is extended in place and handed to setNotes again, and the selection set
        // further down refers to a node that is already in it.
        m_notes.append(node);
        setNotes(m_notes);
        refreshTiles(node->frame());
        // Committed before the editor opens, so making the note and titling it are separate edits.
        // If the title is left empty, setNoteTitle deletes the note again.
        commit.commit();
    }
    setSelViewLst({ { node, nullptr } });
    m_focusNote = node;
    if (edit)
        beginEditNote(node, true);
    return node;
}

// Gives the current user only for a topic that has a forum id. For other topics, and when the
// tool, the topic or the host is missing, it is empty.
QString MindMapCanvas::authorForWriting() const
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : QString();
    if (!tool || topicid.isEmpty())
        return {};
    // Asks for this one field, as nothing else of the topic is needed.
    const QVariantMap topic = tool->getTopicInfoFromId(topicid, { QStringLiteral("forumid") });
    if (topic.value(QStringLiteral("forumid")).toString().isEmpty())
        return {};
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    return host ? host->currentUser() : QString();
}
