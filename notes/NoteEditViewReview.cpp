// Flashcard review in the card editor: the question side of each page, the rating, the automatic
// repetition check, mark mode and its hashtag pane, the review position, the contents overlay and
// the end of a review.
//
// States: no review (the note line's reviewMode 0: no flip views, rating hidden); browsing
// (reviewMode 1: pages without flip views); studying (reviewMode 2: isQAMode latches, every page
// filled starts on its question side, the answer side shows the rating). The contents overlay is
// open while backView exists.
// The review's writes (ratings, repetition offers) are stored by ReviewSession; the editor shows
// the cards and tells the other panes.
// Failure modes: a rating the store refuses still counts for the review and advances; a question
// picture whose media is missing or unreadable gives an empty question side; a repetition check
// whose card changed or whose editor left the window does nothing.
#include "notes/NoteEditView.h"
#include "notes/NoteTitleEditView.h"

#include "base/InterfaceTheme.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/FlashcardsProgress.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/SpeechManager.h"
#include "notes/comments/CvAudioPlayer.h"
#include "notes/comments/NoteEditHost.h"
#include "outline/DigestTableView.h"
#include "outline/DigestView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "review/AnimationFrame.h"
#include "review/FlashAnimationDelegate.h"
#include "review/FlashDummyView.h"
#include "review/FlashPageView.h"
#include "review/FlipView.h"
#include "review/ReviewSession.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {
constexpr int kNextCardDelayMs = 200;
constexpr int kRepetitionDelayMs = 2000;
// The notebook pane lists its notes again this long after a review ended.
constexpr int kNotebookReloadDelayMs = 1000;
const char *const kQuestionFont = "AppleGothic";
// The card turns in a shallow perspective: seen from 2000 points away.
constexpr int kFlipPerspectiveDepth = 2000;
const char *const kStudyFilter = "#QA#";

fnd::NotificationCenter &notifications()
{
    return fnd::NotificationCenter::defaultCenter();
}

// The screen scale the question side is drawn at: the window's, 1 outside one.
qreal screenScale(const ui::View &view)
{
    const ui::Window *w = view.window();
    return w && w->screenScale() > 0 ? w->screenScale() : 1.0;
}

std::shared_ptr<CvBookNote> noteOfPage(const FlashPageView &page)
{
    const auto *card = dynamic_cast<const DigestView *>(page.card());
    return card ? card->firstNote() : nullptr;
}
} // namespace

// ---- Modes --------------------------------------------------------------------------------------

bool NoteEditView::isQAMode()
{
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    if (!line || line->reviewMode() == 0)
        return false;
    if (m_isQAMode)
        return true;
    if (line->reviewMode() == 2) {
        m_isQAMode = true;
        return true;
    }
    return false;
}

void NoteEditView::setQuestionAlpha(double alpha)
{
    m_questionMark->setAlpha(alpha);
}

// ---- The question side --------------------------------------------------------------------------

QRectF NoteEditView::questionPictureRect(const QSizeF &view, const QSizeF &picture)
{
    const qreal fw = view.width(), fh = view.height();
    const qreal iw = picture.width(), ih = picture.height();
    if (iw <= 0 || ih <= 0)
        return {}; // defensive: a picture without size has nothing to place
    qreal dw = fw, dh = fw * ih / iw, x = 0, y = (fh - dh) / 2;
    if (y < 0) {
        y = 0;
        dh = fh;
        dw = iw * fh / ih;
        x = (fw - dw) / 2;
    }
    return QRectF(x, y, dw, dh);
}

void NoteEditView::createFlip(FlashPageView &page)
{
    // A vertical drag on the page turns the card; the card's content scrolls only once that
    // drag failed.
    page.enableFlipDrag();
    auto driver = std::make_shared<FlashAnimationDelegate>(2, 1);
    driver->setPerspectiveDepth(kFlipPerspectiveDepth);
    driver->setController(std::shared_ptr<FlashPageHost>(shared_from_this(), this));
    page.setAnimationDelegate(driver);

    const qreal m = cardPagePadding();
    const qreal s = screenScale(*this);
    const QRectF pageBounds = page.bounds();
    // The height in device pixels rounded to an even count.
    const qreal h = std::floor(2 * std::floor((s * pageBounds.height() + 1) * 0.5) / s);
    auto flip = std::make_shared<FlipView>(0, QRectF(m, 0, pageBounds.width() - 2 * m, h));
    flip->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    driver->setTransformView(flip.get());
    page.setFlipView(flip);

    flip->setFont(QString::fromLatin1(kQuestionFont));
    flip->setTextTruncationMode(ui::TextLayer::TruncationMode::End);
    flip->setFontSize(m_pagesView->bounds().width() >= kNarrowWidth ? m_style.wideQuestionFont
                                                                    : m_style.narrowQuestionFont);
    flip->setFontAlignment(QStringLiteral("center"));

    const QColor pageColour = toQColor(InterfaceTheme::defaultBookPageColor());
    const QColor textColour = toQColor(InterfaceTheme::defaultTextColor());
    const QSizeF fs = flip->bounds().size();
    // The back frame, onto which a flip renders the card.
    QImage clear(fs.toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    flip->printText(QString(), clear, pageColour, textColour);
    page.setBackFrame(flip->sharedCurrentFrame());

    const std::shared_ptr<CvBookNote> note = noteOfPage(page);
    const QVariant question = note ? note->questionPart() : QVariant();
    if (question.typeId() == QMetaType::QString) {
        const QString text = question.toString();
        const QFontMetricsF metrics(ui::Font::fontWithNameOrSystem(flip->font(), flip->fontSize()));
        const QRectF measured = metrics.boundingRect(
            QRectF(0, 0, fs.width() - m_style.questionTextInset, m_style.questionMeasureHeight),
            Qt::TextWordWrap, text);
        flip->setTextOffset(QPointF(10, pageBounds.height() / 2 - measured.height() / 2));
        flip->printText(text, QImage(), pageColour, textColour);
        return;
    }
    // A picture {"paint": media md5, "size"}; missing or unreadable media leave the side empty.
    QImage picture;
    const QString md5 = question.toMap().value(QStringLiteral("paint")).toString();
    if (!md5.isEmpty()) {
        if (CvModelTool *tool = CvModelTool::sharedInstance())
            picture = QImage::fromData(tool->getMediaFromHash(md5));
    }
    QImage canvas(
        QSize(int(std::ceil(fs.width() * s)), int(std::ceil(fs.height() * s))).expandedTo(QSize(1, 1)),
        QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(s);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.fillRect(QRectF(QPointF(0, 0), fs), pageColour);
        if (!picture.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(questionPictureRect(fs, picture.size()), picture);
        }
    }
    flip->printText(QString(), canvas, pageColour, textColour);
}

void NoteEditView::closeFlip(FlashPageView &page)
{
    page.setFlipView(nullptr);
    page.setAnimationDelegate(nullptr);
    page.setBackFrame(nullptr);
}

CvAudioPlayer &NoteEditView::audioPlayer() const
{
    return m_audioPlayer ? *m_audioPlayer : CvAudioPlayer::sharedInstance();
}

void NoteEditView::flipCameToRest(FlashPageView &page, bool answerSide)
{
    if (!inReview()) {
        refreshEditable();
        return;
    }
    m_testResult->setHidden(!answerSide);
    m_bookButton->setHidden(!answerSide);
    CvAudioPlayer &player = audioPlayer();
    if (answerSide) {
        checkRepetition();
        const std::shared_ptr<CvBookNote> note = noteOfPage(page);
        if (note && !note->getAudioLst().isEmpty())
            player.playStopAudioList(note->getAudioLst(), note);
    } else {
        cancelCheckRepetition();
        if (!player.currentPlay().isEmpty())
            player.stopPlay();
    }
}

// ---- Rating -------------------------------------------------------------------------------------

void NoteEditView::testResult(ui::Control *)
{
    const std::shared_ptr<CvBookNote> note = shownNote();
    if (!note || note->noteid().isEmpty())
        return;
    const int ease = m_testResult->selectedSegmentIndex();
    if (ease < 0)
        return; // defensive: the control and the keys always select a segment first
    NoteEditHost *h = host();
    if (frame().y() != (h ? h->studyNavigationBarHeight() : 0))
        bookSwitch(); // the card comes back over the document first
    const QString noteid = note->noteid();
    if (const std::shared_ptr<NoteLineViewController> line = noteLine())
        line->reviewNoteStates().insert(noteid, ease);
    const void *self = this;
    if (ReviewSession::rate(noteid, ease)) {
        notifications().post(notif::kRecalcDueCount, self);
        m_studyDirty = true;
    }
    EditCommit::tellPanes(StoreChange { StoreChange::Review, note->topicid(), note, true }, self);
    fnd::DelayedCalls::perform(self, "nextPage", {}, kNextCardDelayMs, [this] { nextPage(); });
}

// ---- Automatic repetition -----------------------------------------------------------------------

void NoteEditView::checkRepetition()
{
    cancelCheckRepetition();
    m_reviewingNoteId = editingNoteId();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayCheckRepetition", {},
        kRepetitionDelayMs, [this] { delayCheckRepetition(); });
}

void NoteEditView::cancelCheckRepetition()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayCheckRepetition", {});
}

void NoteEditView::delayCheckRepetition()
{
    if (!window() || !superview())
        return;
    const std::shared_ptr<CvBookNote> note = shownNote();
    if (!note || note->noteid() != m_reviewingNoteId || note->qaPartCount() < 2)
        return;
    ReviewSession::offerForRepetition(m_reviewingNoteId, note->topicid());
}

// ---- Mark mode ----------------------------------------------------------------------------------

void NoteEditView::mark(ui::View *)
{
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    if (!isRegularWide() || !line) {
        changeTag(m_markButton.get());
        return;
    }
    line->setMarkMode(line->markMode() ? 0 : 1);
    m_markButton->setSelected(line->markMode() && line->reviewMode());
    const FlashPageView *page = shownPage();
    const bool answerSide = page && page->flipView() && page->flipView()->isHidden();
    // The note line reopens the editor on the same note, with the hashtag pane or without.
    notifications().post(notif::kPopupEditNote, static_cast<const void *>(this),
        { { QStringLiteral("note"), QVariant::fromValue(shownNote()) },
            { QStringLiteral("needsFlip"), answerSide } });
}

void NoteEditView::delayUpdateHashtags()
{
    NoteEditHost *h = host();
    if (!h || !m_noteEditor)
        return;
    const std::weak_ptr<ui::View> editor = weak_from_this();
    const std::shared_ptr<ui::ViewController> tags
        = h->prepareHashtagEditor(m_sysHashtags, m_noteEditor->notes(), [this, editor] {
              if (editor.lock())
                  mark(nullptr);
          });
    if (tags)
        tags->viewWillAppear(false);
}

// ---- The review position ------------------------------------------------------------------------

void NoteEditView::saveFlashcardsProgress(const QString &noteId)
{
    QVariantMap map = FlashcardsProgress::read();
    NoteEditHost *h = host();
    const QStringList topics = h ? h->notebookTopics() : QStringList();
    const std::optional<QString> studyFilter
        = topics.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLatin1(kStudyFilter));
    if (!noteId.isEmpty())
        map.insert(FlashcardsProgress::key(topics, studyFilter), noteId);
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    const QString filter = line ? line->searchFilter() : QString();
    // With a filter the position is kept under it as well; "#QA#" meets the entry above.
    if (!filter.isEmpty() && !noteId.isEmpty())
        map.insert(FlashcardsProgress::key(topics, filter), noteId);
    FlashcardsProgress::write(map);
}

// ---- The contents overlay -----------------------------------------------------------------------

void NoteEditView::popupContents()
{
    if (m_backView)
        return;
    const qreal H = bounds().height();
    auto contents
        = std::make_shared<DigestTableView>(QRectF(-m_style.contentsWidth, 0, m_style.contentsWidth, H));
    contents->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    if (!m_contentsTitleEditing)
        m_contentsTitleEditing = std::make_unique<NoteTitleEditing>();
    contents->setTitleEditor(m_contentsTitleEditing.get());
    NoteEditHost *h = host();
    contents->setCurrTopic(h ? h->notebookCurrTopic() : QString());
    m_flashContentsView = contents;

    auto back = std::make_shared<FlashDummyView>(bounds());
    back->setBackgroundColor(m_style.contentsBackdrop);
    const std::weak_ptr<ui::View> editor = weak_from_this();
    back->setEditView([this, editor] {
        if (editor.lock())
            dismissContents();
    });
    m_backView = back;
    addSubview(back);
    addSubview(contents);

    const std::shared_ptr<NoteLineViewController> line = noteLine();
    contents->setSearchText(line ? line->searchFilter() : QString());
    contents->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    contents->setFlashCardsOutline(true);
    contents->initTemplate();

    notifications().post(notif::kFocusNoteInDigestView, static_cast<const void *>(this),
        { { QStringLiteral("note"), QVariant::fromValue(shownNote()) } });

    ui::View::animate(m_style.contentsInSeconds, [contents] {
        QRectF f = contents->frame();
        f.moveLeft(0);
        contents->setFrame(f);
        contents->layer()->setShadowOffset(QSizeF(15, 0));
        contents->layer()->setShadowOpacity(0.4);
    });
    contents->layer()->setShadowRadius(30);
    contents->setClipsToBounds(false);
}

void NoteEditView::dismissContents()
{
    if (!m_backView)
        return;
    m_backView->removeFromSuperview();
    m_backView.reset();
    const std::shared_ptr<DigestTableView> contents = m_flashContentsView;
    if (!contents)
        return; // defensive: the ground and the overlay come and go together
    contents->loadBookNotes({}, true);
    const std::weak_ptr<ui::View> editor = weak_from_this();
    ui::View::animate(
        m_style.contentsOutSeconds,
        [contents] {
            QRectF f = contents->frame();
            f.moveLeft(-f.width());
            contents->setFrame(f);
            contents->layer()->setShadowOffset(QSizeF(0, 0));
            contents->layer()->setShadowOpacity(0);
        },
        [this, editor, contents](bool) {
            contents->removeFromSuperview();
            if (editor.lock() && m_flashContentsView == contents)
                m_flashContentsView.reset();
        });
    contents->layer()->setShadowRadius(0);
}

// ---- Ending a review ----------------------------------------------------------------------------

void NoteEditView::saveStudy()
{
    if (!m_studyDirty)
        return;
    notifications().post(notif::kRepetitionDirty, static_cast<const void *>(this));
    EditCommit::save();
    m_studyDirty = false;
}

void NoteEditView::endReview()
{
    NoteEditHost *h = host();
    if (frame().y() != (h ? h->studyNavigationBarHeight() : 0))
        bookSwitch(); // the card goes back over the document first
    SpeechManager &speech = SpeechManager::sharedInstance();
    if (speech.speaking())
        speech.stopSpeech();
    if (const QString noteid = editingNoteId(); !noteid.isEmpty())
        saveFlashcardsProgress(noteid);
    if (speech.speaking())
        speech.stopSpeech(); // stopping may have moved it on to another note
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    if (line)
        line->setReviewMode(0);
    saveStudy();
    if (h)
        h->resetNotebookPane(kNotebookReloadDelayMs);
    if (line && line->reviewFromHome()) {
        line->setReviewFromHome(false);
        if (h)
            h->goRootHome();
    }
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
        workspace->setDisplayMode(StudyDisplayMode::NotebookOnly);
    m_testResult->setHidden(true);
    m_isQAMode = false;
}
