/*
 * Builds and runs the note editor's card: a title strip, a sideways paging scroll view and a
 * toolbar in one frame that either fills the view or floats beside the note line. The constructor
 * fixes sizes, builds frame and controls, takes over the shared hashtag pane, stacks the views and
 * then connects commands, observers and gestures, since later steps read what earlier ones made.
 * The placement, kept in m_noteLineMode, decides which buttons are stacked and whether the card
 * has an arrow and can be dragged. Other objects receive plain pointers to the editor, which the
 * destructor withdraws.
 */
#include "notes/NoteEditView.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notes/FootNoteFrameView.h"
#include "notes/FootNoteView.h"
#include "notes/NoteEditViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/NoteTitleEditView.h"
#include "notes/NotesNotifications.h"
#include "notes/TitleEditView.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteArrow.h"
#include "notes/comments/NoteEditHost.h"
#include "outline/DigestView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/ViewController.h"
#include "review/FlashDummyView.h"
#include "review/FlashPageView.h"

#include <cmath>

const QString NoteEditView::kFullEditKey = QStringLiteral("corvane_fulledit");
// HashtagSuggestion::storedHashtags spells out the same key in a literal of its own, so the two
// have to change together.
const QString NoteEditView::kHashtagsKey = QStringLiteral("corvane_hashtags");
const QString NoteEditView::kFirstCommentNotAsTitleKey = QStringLiteral("corvane_firstcommentnotastitle");

namespace {
// One value for all editors: each constructor overwrites it, so cardPagePadding() answers for the
// editor made last.
double s_cardPagePadding = 50; // main thread only
constexpr double kWidePadding = 50, kNarrowPadding = 20;
constexpr double kFlipDelayMs = 200;

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// blend(A, B, f) = A f + B (1 - f), per component.
QColor blend(const QColor &a, const QColor &b, double f)
{
    // A share of 1 gives a alone and 0 gives b alone. Alpha is mixed as well, so blending with a
    // translucent colour gives a translucent result.
    return QColor::fromRgbF(float(a.redF() * f + b.redF() * (1 - f)),
        float(a.greenF() * f + b.greenF() * (1 - f)), float(a.blueF() * f + b.blueF() * (1 - f)),
        float(a.alphaF() * f + b.alphaF() * (1 - f)));
}

void tintColours(ui::Button &button, const RgbaColor &tint, const NoteEditViewStyle &style)
{
    button.setTitleColor(toQColor(tint), ui::ControlStateNormal);
    button.setTitleColor(
        blend(toQColor(tint), style.highlightBlend, style.highlightTintShare), ui::ControlStateHighlighted);
}

// The scale is a lower bound for fitting a long title: size 16 with 0.2 may shrink to 3.2 points
// before the text is cut.
void shrinkingFont(ui::Button &button, qreal size, qreal minimumScale)
{
    button.titleLabel()->setFont(ui::Font::systemFont(size));
    button.titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button.titleLabel()->setMinimumScaleFactor(minimumScale);
}
} // namespace

double NoteEditView::cardPagePadding()
{
    return s_cardPagePadding;
}

bool NoteEditView::isLongLanguage(const QStringList &preferredLanguages)
{
    // Only the first preferred language counts, and by its prefix, so "de-CH" is long as well. An
    // empty list is taken as "en" and gives false.
    const QString first = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    return first.startsWith(QLatin1String("de")) || first.startsWith(QLatin1String("it"));
}

NoteEditView::NoteEditView(const QRectF &frame, Placement placement, FlipStart flip,
    std::weak_ptr<NoteLineViewController> noteLineWeak)
    : ui::View(frame)
    , m_noteLine(std::move(noteLineWeak))
    , m_noteLineMode(placement == Placement::BesideNoteLine)
{
    // Made before any card, because the cards get a plain pointer to it through setTitleEditor.
    m_cardTitleEditing = std::make_unique<CardTitleEditing>();
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    // 1. Mode-dependent sizes.
    m_markWidth = line && line->markMode() && line->reviewMode() ? kMarkWidth : 0;
    m_longLan = isLongLanguage(fnd::PreferredLanguages::list());
    // The padding is judged by the pane that holds the note line, not by the editor's own frame,
    // which serves only when there is no line, its view is not loaded or it has no superview.
    const ui::View *pane = line && line->isViewLoaded() ? line->view()->superview() : nullptr;
    const qreal paneWidth = pane ? pane->bounds().width() : frame.width();
    // The mark column is taken off first, so a pane that is wide enough by itself can still get
    // the narrow padding of 20 once the column shows.
    s_cardPagePadding = paneWidth - m_markWidth < kNarrowWidth ? kNarrowPadding : kWidePadding;
    m_sysHashtags = knownHashtags();

    // 2-3. The card frame.
    const qreal W0 = frame.width(), H0 = frame.height();
    QRectF card(0, 0, W0, H0);
    if (m_noteLineMode) {
        // P is the width of the note line's column, which the card must leave free; it is 0 while
        // the line's view is not loaded.
        const qreal P = line && line->isViewLoaded() ? line->notelinePane()->bounds().width() : 0;
        const qreal E = W0 - P > m_style.wideCardRoom ? m_style.wideExtraInset : 0;
        // E is added to the left edge and taken off the width, so the right edge is at cardInset +
        // W0 - P - 40 with or without it. With W0 = 1000, P = 300 and E = 0 the card is 660 wide.
        card = QRectF(m_style.cardInset + E, m_style.cardTop, W0 - P - 40 - E, H0 - 2 * m_style.cardTop);
    }
    m_editFrameView = std::make_shared<ui::View>(card);
    m_editFrameView->setBackgroundColor(Qt::transparent);
    if (m_noteLineMode) {
        // With flexible left and top margins the card keeps its size and its distance from the
        // right and bottom edges when the editor is resized, and so stays next to the column.
        m_editFrameView->setAutoresizingMask(
            ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin);
        m_editFrameView->layer()->setCornerRadius(m_style.cardCornerRadius);
        m_editFrameView->layer()->setBorderWidth(0);
        m_editFrameView->layer()->setBorderColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
        m_editFrameView->setClipsToBounds(true);
    } else {
        m_editFrameView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    }
    addSubview(m_editFrameView);
    const qreal W = card.width(), H = card.height();

    // 4-5. Title strip and toolbar.
    const QColor band = blend(toQColor(InterfaceTheme::defaultBackgroundColor()),
        toQColor(InterfaceTheme::defaultBookPageColor()), 0.5);
    m_titleView = std::make_shared<ui::View>(QRectF(0, 0, W, kTitleHeight));
    m_titleView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    m_titleView->setBackgroundColor(band);
    // The toolbar is tied to the card's bottom by its flexible top margin, as the title strip is
    // tied to the top; both stretch only in width.
    m_toolbarView = std::make_shared<ui::View>(QRectF(0, H - kToolbarHeight, W, kToolbarHeight));
    m_toolbarView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_toolbarView->setBackgroundColor(band);

    // 6. The arrow beside the card.
    if (m_noteLineMode) {
        // The arrow starts one point inside the card's right edge, so no gap shows between them.
        // handlePanGesture keeps the same overlap while the card is dragged.
        m_editFrameArrow = std::make_shared<NoteArrow>(QRectF(card.x() + W - 1, 0, kArrowWidth, H0));
        m_editFrameArrow->setAutoresizingMask(
            ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleHeight);
        m_editFrameArrow->setOpaque(false);
        m_editFrameArrow->setBackgroundColor(Qt::transparent);
        m_editFrameArrow->layer()->setShadowRadius(m_style.arrowShadowRadius);
        m_editFrameArrow->layer()->setShadowColor(m_style.arrowShadow);
        addSubview(m_editFrameArrow);
    }

    // 7. The pages.
    m_pagesView = std::make_shared<ui::ScrollView>(QRectF(0, kTitleHeight, W - m_markWidth, H - 70));
    m_pagesView->setDelegate(this);
    m_pagesView->setBounces(true);
    m_pagesView->setPagingEnabled(true);
    m_pagesView->setShowsHorizontalScrollIndicator(false);
    m_pagesView->setShowsVerticalScrollIndicator(false);
    m_pagesView->setAlwaysBounceHorizontal(true);
    m_pagesView->setAlwaysBounceVertical(false);
    m_pagesView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_pagesView->setDelaysContentTouches(true);
    m_pagesView->setMultipleTouchEnabled(false);

    // 8. The first card, on its page.
    const QSizeF pageSize = m_pagesView->bounds().size();
    m_noteEditor = std::make_shared<DigestView>(QRectF(QPointF(0, 0), pageSize), m_noteLineMode);
    m_noteEditor->setNeighborDelegate(this);
    // The card keeps these pointers without owning their targets, so the destructor has to reset
    // both.
    m_noteEditor->setTitleEditor(m_cardTitleEditing.get());
    m_noteEditor->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_noteEditor->setBackgroundColor(Qt::transparent);
    m_noteEditor->setOpaque(false);
    auto firstPage = std::make_shared<FlashPageView>(m_noteEditor->bounds());
    firstPage->addSubview(m_noteEditor);
    m_pagesView->addSubview(firstPage);

    // 9-11. Controls, hashtag pane, stacking.
    makeControls(W, H);
    // Beside the note line m_flipButton is null from here on, so code that uses it must allow for
    // that.
    if (m_noteLineMode)
        m_flipButton.reset();
    // Needs the controls, because the selected state of m_markButton decides whether there is a
    // pane, and has to come before the stacking, which puts the pane at the very back.
    const std::shared_ptr<ui::ViewController> paneEditor = placeHashtagPane(W, H);
    stackSubviews();
    // The pane's editor appears once it lies in the card, whose colours it then takes.
    if (paneEditor)
        paneEditor->viewWillAppear(false);
    connectCommands();

    // 12. Observers and gestures.
    registerObservers();
    registerCommandObservers();
    m_panG = std::make_shared<ui::PanGestureRecognizer>(
        [this](ui::GestureRecognizer &g) { handlePanGesture(g); });
    m_tapG = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer &g) { handleTapGesture(g); });
    // The delegate calls lead to gestureRecognizerShouldBegin, which decides where a drag or a tap
    // may start; the handlers rely on that choice.
    m_panG->setDelegate(this);
    m_tapG->setDelegate(this);
    addGestureRecognizer(m_panG);
    addGestureRecognizer(m_tapG);

    // 13. A card reopened on its answer side turns over once it shows.
    if (flip == FlipStart::Flip)
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "flip:", {}, int(kFlipDelayMs), [this] { this->flip(); });
}

// The line is held weakly and locked anew on each call. The result is null once the line is gone,
// so callers such as placeHashtagPane test it.
NoteEditHost *NoteEditView::host() const
{
    const std::shared_ptr<NoteLineViewController> line = m_noteLine.lock();
    return line ? line->noteEditHost() : nullptr;
}

NoteEditView::~NoteEditView()
{
    // Teardown: recognisers and cards forget the editor first, then its observers and delayed calls
    // end; the views go with their owners.
    for (ui::GestureRecognizer *recognizer : { static_cast<ui::GestureRecognizer *>(m_panG.get()),
             static_cast<ui::GestureRecognizer *>(m_tapG.get()) }) {
        if (recognizer)
            recognizer->setDelegate(nullptr);
    }
    // Cards are shared objects and may outlive the editor, so they must lose their pointers to it
    // and to m_cardTitleEditing, which goes with it.
    if (m_noteEditor) {
        m_noteEditor->setNeighborDelegate(nullptr);
        m_noteEditor->setTitleEditor(nullptr);
    }
    for (const auto &page : std::as_const(m_visiblePages)) {
        // A page can hold something other than a DigestView; the cast gives null for that, and for
        // a page without a card, and both are passed over.
        if (auto *card = dynamic_cast<DigestView *>(page->card())) {
            card->setNeighborDelegate(nullptr);
            card->setTitleEditor(nullptr);
        }
    }
    if (m_flashContentsView)
        m_flashContentsView->setTitleEditor(nullptr);
    dismissPopover(false);
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kStopWaitHUD, static_cast<const void *>(this));
    // One call ends all observers, since they were registered with this same pointer as their key.
    // Their handlers capture the editor and must not run after it.
    center.removeObserver(static_cast<const void *>(this));
    // The flip queued by the constructor captures the editor. If the editor goes within those 200
    // ms, the shared key lets the call be cancelled before it runs on a destroyed object.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (m_pagesView)
        m_pagesView->setDelegate(nullptr);
    if (m_commentController)
        m_commentController->view()->removeFromSuperview();
    if (auto *back = dynamic_cast<FlashDummyView *>(m_backView.get()))
        back->setEditView({});
}

NoteEditView::ButtonPtr NoteEditView::makeButton(
    const QRectF &frame, ui::AutoresizingMask mask, std::function<void()> action, ui::Button::ButtonType type)
{
    auto button = std::make_shared<ui::Button>(type, frame);
    button->setAutoresizingMask(mask);
    // Calling an empty std::function would throw, so a button made without an action gets no
    // target here and stays idle until connectCommands gives it one.
    if (action) {
        button->addTarget([action](ui::Control &, ui::Event *) { action(); }, ui::ControlEventTouchUpInside);
    }
    return button;
}

// Positions are worked out once from the card's size W by H; afterwards the resizing masks alone
// keep the controls in place. Several controls share a spot and start hidden, so code that shows
// one has to hide its neighbour.
void NoteEditView::makeControls(qreal W, qreal H)
{
    using namespace ui;
    // The extra width for languages with long words is added to the text buttons, and what stands
    // beside them is shifted by the same amount.
    const qreal L = m_longLan ? m_style.longExtra : 0;
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    const RgbaColor darkTint = InterfaceTheme::defaultTintColorForDarkBackground();
    const AutoresizingMask top = AutoresizingFlexibleTopMargin;
    const AutoresizingMask leftTop = AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin;
    const AutoresizingMask left = AutoresizingFlexibleLeftMargin;
    // The command buttons are connected by connectCommands (NoteEditViewCommands.cpp).
    const std::function<void()> none;

    m_commentButton = makeButton(QRectF(10, H - 40, 44, 40), top, [this] { commentButtonPressed(); });
    setSimpleImage(*m_commentButton, QStringLiteral("comment50"));
    m_commentButton->titleLabel()->setFont(Font::systemFont(16));
    tintColours(*m_commentButton, tint, m_style);
    m_commentButton->titleLabel()->setTextAlignment(TextAlignment::Left);
    m_commentButton->setContentEdgeInsets(EdgeInsets { 0, 5, 0, 0 });

    // Lies in the same corner as m_commentButton and starts hidden, so that only one of the two
    // shows at first.
    m_editButton = makeButton(QRectF(10, H - 40, 50 + L, 40), top, none);
    m_editButton->setTitle(localized("Edit"), ControlStateNormal);
    shrinkingFont(*m_editButton, 16, 0.2);
    tintColours(*m_editButton, tint, m_style);
    m_editButton->setTitleColor(m_style.disabledTitle, ControlStateDisabled);
    m_editButton->setHidden(true);

    // The picture buttons follow a step of 55 points: comment at 10, audio at 65, picture at 120,
    // tag at 175 and drawing at 230. Each is 44 wide, which leaves gaps of 11.
    m_audioButton = makeButton(QRectF(65, H - 40, 44, 40), top, none);
    setSimpleImage(*m_audioButton, QStringLiteral("micro50"));
    m_paintButton = makeButton(QRectF(230, H - 40, 44, 40), top, none);
    setSimpleImage(*m_paintButton, QStringLiteral("pen50"));
    m_imageButton = makeButton(QRectF(120, H - 40, 44, 40), top, none);
    setSimpleImage(*m_imageButton, QStringLiteral("photo50"));
    m_tagButton = makeButton(QRectF(175, H - 40, 44, 40), top, none);
    setSimpleImage(*m_tagButton, QStringLiteral("tag50"));

    m_moreButton = makeButton(QRectF(W - 50, H - 40, 42, 40), leftTop, none);
    setSimpleImage(*m_moreButton, QStringLiteral("menu44"));
    // Shares its place with m_moreButton and starts hidden.
    m_zoomEditButton = makeButton(QRectF(W - 50, H - 40, 42, 40), leftTop, [this] { zoomEdit(); });
    // The icon shows what a press will do, so an editor already set to full size starts with the
    // collapse picture.
    setSimpleImage(*m_zoomEditButton,
        defaults().boolForKey(kFullEditKey) ? QStringLiteral("collapse50") : QStringLiteral("expand50"));
    m_zoomEditButton->setHidden(true);
    m_deleteButton = makeButton(QRectF(W - 50, H - 40, 42, 40), leftTop, none);
    setSimpleImage(*m_deleteButton, QStringLiteral("trash50"));
    m_deleteButton->titleLabel()->setFont(Font::systemFont(14));

    // L is taken from x and added to the width, so the right edge stays at W - 3: with W = 600 and
    // L = 20 the button runs from 527 to 597.
    m_flipButton = makeButton(QRectF(W - 53 - L, H - 40, 50 + L, 40), leftTop, none);
    m_flipButton->setTitle(localized("Flip"), ControlStateNormal);
    shrinkingFont(*m_flipButton, 16, 0.2);
    tintColours(*m_flipButton, tint, m_style);
    m_flipButton->setTitleColor(m_style.disabledTitle, ControlStateDisabled);
    m_flipButton->setHidden(true);

    // Moves left by L along with the flip button, and its right edge at W - 56 - L keeps 3 points
    // clear of it.
    m_bookButton = makeButton(QRectF(W - 106 - L, H - 40, 50, 40), leftTop, none);
    setSimpleImage(*m_bookButton, QStringLiteral("bookup50"));
    m_bookButton->titleLabel()->setFont(Font::systemFont(16));
    m_bookButton->setHidden(true);

    // Closing is the note line's: the editor asks for it.
    m_closeButton = makeButton(QRectF(5, 0, 60 + L, 30), AutoresizingNone, [this] { closeNoteEditAction(); });
    m_closeButton->setTitle(localized("Close"), ControlStateNormal);
    shrinkingFont(*m_closeButton, 15, 0.2);
    tintColours(*m_closeButton, darkTint, m_style);
    m_closeButton->titleLabel()->setTextAlignment(TextAlignment::Left);
    m_closeButton->setContentEdgeInsets(EdgeInsets { 0, 5, 0, 0 });

    m_listButton = makeButton(QRectF(60 + L, 0, 51, 30), AutoresizingNone, none);
    setSimpleImageForDarkBackground(*m_listButton, QStringLiteral("list32"));
    shrinkingFont(*m_listButton, 16, 0);
    m_listButton->setHidden(true);

    // Beside the note line the close, list and other corner buttons are not stacked, so the title
    // may come within 60 points of each side. Otherwise it keeps 110 free: a card 600 wide gives
    // 480 or 380.
    m_titleButton = makeButton(m_noteLineMode ? QRectF(60, 0, W - 120, 30) : QRectF(110, 0, W - 220, 30),
        AutoresizingFlexibleWidth, none);
    tintColours(*m_titleButton, darkTint, m_style);

    m_questionButton = makeButton(QRectF(W - 100, 0, 100, 30), left, none);
    m_questionButton->setTitle(localized("Question"), ControlStateNormal);
    shrinkingFont(*m_questionButton, 15, 0);
    tintColours(*m_questionButton, darkTint, m_style);
    m_questionButton->titleLabel()->setTextAlignment(TextAlignment::Right);
    m_questionButton->setContentEdgeInsets(EdgeInsets { 0, 0, 0, 10 });

    m_shareButton = makeButton(QRectF(W - 86, 5, 80, 42), left, none);
    m_shareButton->setTitle(localized("Sending by messages"), ControlStateNormal);
    m_shareButton->titleLabel()->setFont(Font::systemFont(16));
    tintColours(*m_shareButton, darkTint, m_style);
    m_shareButton->setHidden(true);

    m_speechButton = makeButton(QRectF(W - 50, 0, 50, 30), left, [this] { speech(); });
    setSimpleImageForDarkBackground(*m_speechButton, QStringLiteral("speaker32"));
    m_speechButton->titleLabel()->setFont(Font::systemFont(16));
    m_speechButton->setHidden(true);

    m_markButton = makeButton(QRectF(W - 100, 0, 50, 30), left, none);
    setSimpleImageForSelect(*m_markButton, QStringLiteral("tag40"));
    m_markButton->titleLabel()->setFont(Font::systemFont(16));
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    // The same condition sets m_markWidth in the constructor. The two must agree, because
    // placeHashtagPane asks the button whether to show the pane and uses the width to place it.
    m_markButton->setSelected(line && line->markMode() && line->reviewMode());
    m_markButton->setHidden(true);

    auto roundNavigation = [&](const QRectF &frame, AutoresizingMask mask, const QString &image,
                               std::function<void()> action) {
        ButtonPtr b = makeButton(frame, mask, std::move(action));
        setSimpleImage(*b, image);
        QColor ground = toQColor(InterfaceTheme::defaultBookPageColor());
        // The translucent ground lets the card show through, as the button floats over the pages.
        ground.setAlphaF(0.6f);
        b->setBackgroundColor(ground);
        b->layer()->setCornerRadius(m_style.roundButtonRadius);
        b->layer()->setBorderWidth(m_style.roundButtonBorderWidth);
        b->layer()->setBorderColor(m_style.roundButtonBorder);
        b->setHidden(true);
        return b;
    };
    const AutoresizingMask vertical = AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin;
    m_prevButton = roundNavigation(QRectF(10, H / 2 - 20, 44, 40), AutoresizingFlexibleRightMargin | vertical,
        QStringLiteral("back50"), [this] { prevNote(); });
    // A bare strip along the card's edge that does the same as the round button, for a much larger
    // target: with H = 600 it reaches from 40 to 560.
    m_prevButton2 = makeButton(
        QRectF(0, 40, 54, H - 80), AutoresizingFlexibleRightMargin | AutoresizingFlexibleHeight,
        [this] { prevNote(); }, Button::ButtonType::System);
    m_prevButton2->setHidden(true);
    // The mark column is left out, so the buttons lie over the pages and not over the hashtag
    // pane. The round button is 44 wide and ends 10 points before the pages' right edge, like its
    // counterpart on the left.
    const qreal nextX = W - m_markWidth - 54;
    m_nextButton = roundNavigation(QRectF(nextX, H / 2 - 20, 44, 40),
        AutoresizingFlexibleLeftMargin | vertical, QStringLiteral("forward50"), [this] { nextNote(); });
    m_nextButton2 = makeButton(
        QRectF(nextX, 40, 54, H - 80), AutoresizingFlexibleLeftMargin | AutoresizingFlexibleHeight,
        [this] { nextNote(); }, Button::ButtonType::System);
    m_nextButton2->setHidden(true);

    // The picture buttons name themselves while the pointer rests on them.
    const std::pair<Button *, const char *> names[] = {
        { m_commentButton.get(), QT_TRANSLATE_NOOP("Localizable", "NoteMenuComment") },
        { m_audioButton.get(), QT_TRANSLATE_NOOP("Localizable", "MenuEditAddVoice") },
        { m_paintButton.get(), QT_TRANSLATE_NOOP("Localizable", "NoteMenuDraw") },
        { m_imageButton.get(), QT_TRANSLATE_NOOP("Localizable", "MenuEditAddPicture") },
        { m_tagButton.get(), QT_TRANSLATE_NOOP("Localizable", "MenuEditTagNote") },
        { m_moreButton.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarMore") },
        { m_zoomEditButton.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarWiden") },
        { m_deleteButton.get(), QT_TRANSLATE_NOOP("Localizable", "NoteMenuDelete") },
        { m_prevButton.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarPreviousNote") },
        { m_nextButton.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarNextNote") },
    };
    // The table holds bare keys that are only marked for translation; the text is looked up here,
    // when the tool tip is set.
    for (const auto &[button, key] : names)
        ToolTip::setFor(*button, localized(key));

    m_questionMark = makeButton(QRectF(W - 55, H - 105, 50, 50), leftTop, none);
    m_questionMark->setTitle(QStringLiteral("→ Q "), ControlStateNormal);
    m_questionMark->titleLabel()->setFont(Font::boldSystemFont(17));
    tintColours(*m_questionMark, darkTint, m_style);
    QColor markGround = toQColor(InterfaceTheme::defaultBackgroundColor());
    markGround.setAlphaF(0.8f);
    m_questionMark->setBackgroundColor(markGround);
    // Half of the button's 50 points, which makes it a circle.
    m_questionMark->layer()->setCornerRadius(25);

    m_testResult = std::make_shared<FUISegmentedControl>(
        QStringList { localized("Hard"), localized("Good"), localized("Easy") },
        QRectF((W - 240) / 2, H - 35, 240, 29));
    // Flexible margins on both sides keep the control centred at its fixed width of 240: in a card
    // 600 wide it starts at 180.
    m_testResult->setAutoresizingMask(
        AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin | AutoresizingFlexibleTopMargin);
    m_testResult->layer()->setCornerRadius(5);
    m_testResult->setClipsToBounds(true);
    m_testResult->setHidden(true);

    m_titleSwitch = std::make_shared<Switch>(QRectF(210, H - 34, 64, 28));
    m_titleSwitch->setAutoresizingMask(AutoresizingFlexibleRightMargin | AutoresizingFlexibleTopMargin);
    m_titleSwitch->addTarget([this](Control &, Event *) { titleSwitchChanged(); }, ControlEventValueChanged);
    m_titleSwitch->setHidden(true);
    // Ends at 86 + 114 = 200, ten points before the switch, and is aligned right so that a short
    // text stays next to it.
    m_titleSwitchLabel = std::make_shared<Label>(QRectF(86, H - 34, 114, 28));
    m_titleSwitchLabel->setAutoresizingMask(AutoresizingFlexibleRightMargin | AutoresizingFlexibleTopMargin);
    m_titleSwitchLabel->setText(localized("SetTitleHighlight"));
    m_titleSwitchLabel->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    m_titleSwitchLabel->setTextAlignment(TextAlignment::Right);
    m_titleSwitchLabel->setBackgroundColor(Qt::transparent);
    m_titleSwitchLabel->setHidden(true);
}

std::shared_ptr<ui::ViewController> NoteEditView::placeHashtagPane(qreal W, qreal H)
{
    // The pane is the view of the reader pane's hashtag editor, taken from wherever it shows; a
    // workspace without one gets an empty view in its place.
    NoteEditHost *h = host();
    const std::shared_ptr<ui::ViewController> tags = h ? h->hashtagEditor() : nullptr;
    // The view is detached before the mark button is asked, so the hashtag editor leaves its
    // former place even when this card shows no pane.
    if (tags && tags->isViewLoaded())
        tags->view()->removeFromSuperview();
    // The null result also tells the constructor that there is no editor whose viewWillAppear has
    // to be called.
    if (!m_markButton->isSelected())
        return nullptr;
    m_hashtagPane = tags ? tags->sharedView() : std::make_shared<ui::View>();
    // The pages are narrower by the same m_markWidth, so the pane fills exactly the column they
    // leave free, from below the title strip to the card's bottom.
    m_hashtagPane->setFrame(QRectF(W - m_markWidth, kTitleHeight, m_markWidth, H - kTitleHeight));
    m_hashtagPane->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleHeight);
    // Null when a blank view stands in for the pane, so the return value does not tell whether a
    // pane was placed.
    return tags;
}

// A view added later lies in front and is offered touches first. The pages therefore come before
// the strips, and the strips before the buttons that stand on them.
void NoteEditView::stackSubviews()
{
    ui::View &frame = *m_editFrameView;
    // Some members are null by design, such as m_hashtagPane without the mark column, and are
    // skipped.
    auto add = [&frame](const std::shared_ptr<ui::View> &view) {
        if (view)
            frame.addSubview(view);
    };
    add(m_hashtagPane);
    add(m_pagesView);
    add(m_questionMark);
    add(m_titleView);
    add(m_toolbarView);
    add(m_moreButton);
    add(m_zoomEditButton);
    add(m_titleSwitch);
    add(m_titleSwitchLabel);
    // makeControls builds these in either placement, but beside the note line they stay out of the
    // view tree and can't be seen or pressed, whatever their hidden state.
    if (!m_noteLineMode) {
        for (const auto &b : { m_closeButton, m_flipButton, m_bookButton, m_shareButton, m_speechButton,
                 m_markButton, m_listButton })
            add(b);
    }
    // The wide strips m_prevButton2 and m_nextButton2 come before the round buttons, which would
    // otherwise be covered by them.
    for (const auto &b : { m_commentButton, m_tagButton, m_editButton, m_prevButton2, m_nextButton2,
             m_prevButton, m_nextButton, m_questionButton })
        add(b);
    add(m_testResult);
    add(m_imageButton);
    add(m_titleButton);
    add(m_paintButton);
    add(m_audioButton);
}

void NoteEditView::registerObservers()
{
    // Questions saved, escape, the book switch, flips and note imports: registerCommandObservers.
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The destructor removes observers by this pointer, so every observer added here has to use it
    // as its key.
    const void *self = this;
    center.addObserver(
        self, notif::kCreateSubNote, nullptr, [this](const fnd::Notification &) { CreateSubNote(); });
    center.addObserver(
        self, notif::kZoomNoteEdit, nullptr, [this](const fnd::Notification &) { zoomNoteEdit(); });
    // A card resize leaves the layout as it is.
    center.addObserver(self, notif::kDigestViewResize, nullptr, [](const fnd::Notification &) {});
}

void NoteEditView::removeFromSuperview()
{
    // Closed while the editor is still in the view tree. The destructor repeats the call for an
    // editor that is destroyed without having been removed this way.
    dismissPopover(false);
    ui::View::removeFromSuperview();
}

bool NoteEditView::writing() const
{
    // An open comment counts as writing even when the card itself is not being written on.
    return isCommenting() || (m_noteEditor && m_noteEditor->writing());
}

QString NoteEditView::editingNoteId() const
{
    const std::shared_ptr<CvBookNote> note = shownNote();
    return note ? note->noteid() : QString();
}

void NoteEditView::titleSwitchChanged()
{
    // The stored value is the opposite of the switch: on means the first comment may serve as
    // title, which is saved as false under the "not as title" key.
    defaults().setBool(!m_titleSwitch->isOn(), kFirstCommentNotAsTitleKey);
}

// ---- Gestures -----------------------------------------------------------------------------------

bool NoteEditView::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    // The point is in the editor's coordinates, which are also those of the card's frame, so the
    // two can be compared directly.
    const QPointF p = recognizer->locationInView(this);
    if (recognizer == m_panG.get()) {
        // While the review's contents overlay is open, a leftward drag closes it.
        if (m_backView && !m_backView->isHidden()) {
            const QPointF v = m_panG->velocityInView(this);
            // The drag must go left and be at least as much sideways as upright: a velocity of
            // (-300, 100) closes the overlay, (-100, 300) does not.
            return v.x() < 0 && std::abs(v.y()) <= std::abs(v.x());
        }
        return m_noteLineMode && m_editFrameView->frame().contains(p);
    }
    if (recognizer == m_tapG.get()) {
        // Taps inside the card are left to the card's own views; the recogniser is there for taps
        // beside it.
        if (m_editFrameView->frame().contains(p))
            return false;
        // A click on a note card belongs to the card, also where the editor lies over the column.
        auto onCard = [&](const ui::View *card) {
            // The cast gives null for a null pointer and for any other kind of view, so every
            // child can be passed in without a check.
            const auto *foot = dynamic_cast<const FootNoteView *>(card);
            if (!foot || foot->isHidden() || !foot->noteFrameView())
                return false;
            const ui::View *frameView = foot->noteFrameView();
            // The cards may lie in other parts of the view tree, so the point is converted to the
            // card's own coordinates before the comparison.
            return frameView->bounds().contains(frameView->convertPointFrom(p, this));
        };
        // Looks for cards exactly two levels below the editor; those the note line keeps in its
        // list are tested afterwards.
        for (const auto &child : subviews()) {
            for (const auto &grandchild : child->subviews()) {
                if (onCard(grandchild.get()))
                    return false;
            }
        }
        if (const std::shared_ptr<NoteLineViewController> line = noteLine()) {
            for (const auto &entry : line->footnoteViewLst()) {
                if (onCard(entry.footView.get()))
                    return false;
            }
        }
        return m_noteLineMode;
    }
    return true;
}

void NoteEditView::handlePanGesture(ui::GestureRecognizer &recognizer)
{
    // A drag that closes the contents overlay does only that, also after the overlay went.
    const bool began = recognizer.state() == ui::GestureRecognizer::State::Began;
    // Decided once, when the drag begins, and kept until the next one. After dismissContents the
    // overlay may no longer show, and without the flag the rest of the same drag would move the
    // card from an outdated start point.
    if (began)
        m_panClosedContents = m_backView && !m_backView->isHidden();
    // The second test also stops a card drag if the overlay opens in the middle of it.
    if (m_panClosedContents || (m_backView && !m_backView->isHidden())) {
        if (began)
            dismissContents();
        return;
    }
    const QPointF location = recognizer.locationInView(this);
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began:
        // Start point and start origin are kept so that each later step is computed from the
        // beginning of the drag, and rounding does not add up.
        m_startPoint = location;
        m_startViewOrigin = m_editFrameView->frame().topLeft();
        break;
    case ui::GestureRecognizer::State::Changed: {
        // The offset in single precision, as the card's geometry is kept.
        const float dx = float(location.x() - m_startPoint.x()), dy = float(location.y() - m_startPoint.y());
        QRectF f = m_editFrameView->frame();
        // With a start at (100, 50) and an origin of (40, 30), a finger at (130, 45) gives an
        // offset of (30, -5) and moves the card to (70, 25).
        f.moveTopLeft(QPointF(float(m_startViewOrigin.x()) + dx, float(m_startViewOrigin.y()) + dy));
        m_editFrameView->setFrame(f);
        if (m_editFrameArrow) {
            const float R = float(f.x() + f.width() - 1);
            QRectF a = m_editFrameArrow->frame();
            // The arrow's right end stays put and only its left end follows the card. With the
            // card's right edge at 640 and the arrow ending at 660, it runs from 639 to 660 and is
            // 21 wide.
            const qreal arrowRight = a.x() + a.width();
            if (arrowRight > R) {
                a.setLeft(R);
                a.setRight(arrowRight);
                m_editFrameArrow->setFrame(a);
                m_editFrameArrow->setHidden(false);
                // The arrow's width has changed, so its drawing has to be made again for the new
                // size.
                m_editFrameArrow->setNeedsDisplay();
            } else {
                // The card now covers the arrow's whole span. The frame is left untouched, so its
                // right end is still known when the card is dragged back and the arrow shows
                // again.
                m_editFrameArrow->setHidden(true);
            }
        }
        break;
    }
    // The end of a drag needs no work: the card stays where the last change put it.
    default:
        break;
    }
}

void NoteEditView::handleTapGesture(ui::GestureRecognizer &recognizer)
{
    if (!m_noteLineMode)
        return;
    // Runs before the position is looked at, so a tap ends the edit mode even if it then turns out
    // to lie inside the card and cancels nothing.
    endNoteEditMode(true);
    // The location is taken in the card's own coordinates, hence the test against its bounds and
    // not its frame.
    if (!m_editFrameView->bounds().contains(recognizer.locationInView(m_editFrameView.get())))
        fnd::NotificationCenter::defaultCenter().post(
            notif::kCancelEditNote, static_cast<const void *>(this));
}
