/*
 * Lays out cards for notes and links beside the reader, each as near its anchor as its neighbours
 * allow, and runs the column's width buttons, gestures and theme colours. UpdateNoteline() hands
 * the reader's entries to updateCards(), which matches them by key with the cards in
 * m_footnoteViewLst, makes or drops cards and then calls reLayoutAllFootviews(). A card's frame
 * holds its anchor, while the layout passes the distance to its final place separately. The view
 * must be loaded before cards or buttons are touched, and inline editing holds updates back. Width
 * changes are saved first, then announced by notification.
 */
#include "notes/NoteLineViewController.h"

#include "base/AppServices.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvPaneSwichButton.h"
#include "base/views/FlatUIKit.h"
#include "base/views/NEOColorPickerBaseViewController.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notes/FootNoteView.h"
#include "notes/NoteLineFrameView.h"
#include "notes/NoteLineHost.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

// Settings are stored under these strings, so changing one loses the value a user has saved.
const QString NoteLineViewController::kNotelineWidthKey = QStringLiteral("corvane_notelinewidth");
const QString NoteLineViewController::kMarkModeKey = QStringLiteral("corvane_flashcardsmarkmode");
const QString NoteLineViewController::kHideLinksKey = QStringLiteral("corvane_hidelinks");

namespace {
constexpr int kCardTableCapacity = 1543;
// Room the layout leaves: cards are shrunk to fit H - 100 and end at H - 50 at the latest.
constexpr float kShrinkReserve = 100;
// Half of kShrinkReserve: cards that together fill H - 100 and end at H - 50 still start at 50,
// inside the column.
constexpr float kBottomReserve = 50;
// A card's frame starts this far above its anchor when nothing pushes it.
constexpr float kAboveAnchor = 10;
// The focus card's border and gap count in its share of the column.
constexpr float kFocusExtra = 20;
// Shares of the column by kind when the cards must shrink.
constexpr float kFocusWeight = 8, kNoteWeight = 4, kLinkWeight = 1;
// Cards placed further from their anchor than this give up their content.
constexpr float kFarAbove = -500, kFarBelowBeyondHeight = 100;

fnd::NotificationCenter &center()
{
    return fnd::NotificationCenter::defaultCenter();
}

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// Two views share a tree exactly when this gives the same view for both. Null in gives null out.
const ui::View *topmost(const ui::View *view)
{
    while (view && view->superview())
        view = view->superview();
    return view;
}

// Per-card layout record, in sorted order.
struct Placement
{
    // Not owned: m_footnoteViewLst keeps the card alive while the layout runs.
    FootNoteView *card;
    // Starts as the card's anchor, which the sort needs, and becomes the final top in the later
    // passes.
    float top;
    float height;
    bool isLink;
    bool isFocus;
};
} // namespace

NoteLineViewController::NoteLineViewController(ColorPickerMaker makeColorPicker)
    : m_makeColorPicker(std::move(makeColorPicker))
{
    m_footnoteViewLst.reserve(kCardTableCapacity);
    // The constructor's parameter hides the method of the same name, so the call needs this->. The
    // parameter has also been moved from by now.
    this->makeColorPicker();
}

NoteLineViewController::~NoteLineViewController()
{
    // The recognisers may outlive the controller in a view someone still holds.
    for (ui::GestureRecognizer *recognizer : columnRecognizers()) {
        // The recognisers are made in viewDidLoad(), so they are null when the view was never
        // loaded.
        if (recognizer)
            recognizer->setDelegate(nullptr);
    }
    // The handlers capture this, so they must go before the object does. The address has to be the
    // one registerObservers() passed.
    center().removeObserver(static_cast<const void *>(this));
    closeColourPopover(false);
    // The editor's delayed commands and the edit menu's hiding.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

QColor NoteLineViewController::pickerColour(int index)
{
    return toQColor(CvBookNote::colorFromIndex(index));
}

void NoteLineViewController::makeColorPicker()
{
    // Dropped before the check for a maker, so without one the picker is null rather than stale.
    m_colorPickerController.reset();
    if (!m_makeColorPicker)
        return;
    QList<QColor> colours;
    for (int i = 0; i < kColourCount; ++i)
        colours.append(pickerColour(i));
    m_colorPickerController = m_makeColorPicker(colours);
}

// ---- View tree ----------------------------------------------------------------------------------

void NoteLineViewController::loadView()
{
    // The sizes here are starting values. What matters is how the subviews' frames relate to them,
    // since the autoresizing masks carry those margins over to the real size.
    auto root = std::make_shared<NoteLineFrameView>(QRectF(0, 0, 184, 1004));

    // 459 + 86 / 2 = 502, half of 1004: the switch starts in the vertical middle, and flexible
    // margins above and below keep it there.
    m_paneSwitch = std::make_shared<CvPaneSwichButton>(QRectF(0, 459, kPaneSwitchWidth, 86));
    m_paneSwitch->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin
        | ui::AutoresizingFlexibleBottomMargin);
    m_paneSwitch->addTarget(
        [this](ui::Control &, ui::Event *) { switchNoteLine(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_paneSwitch);

    m_notelinePane = std::make_shared<ui::View>(QRectF(kPaneSwitchWidth, 0, 160, 1004));
    m_notelinePane->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_notelinePane->setClipsToBounds(false);
    root->addSubview(m_notelinePane);

    m_notelineView = std::make_shared<ui::View>(QRectF(0, 0, 160, 1004));
    m_notelineView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_notelineView->setClipsToBounds(false);
    m_notelineView->setOpaque(false);
    m_notelineView->setBackgroundColor(Qt::transparent);
    m_notelinePane->addSubview(m_notelineView);

    auto makeButton = [this](const QRectF &frame, const QString &title, ui::AutoresizingMask mask,
                          std::function<void()> action) {
        auto button = std::make_shared<ui::Button>(ui::Button::ButtonType::System, frame);
        button->setAutoresizingMask(mask);
        button->setTitle(title, ui::ControlStateNormal);
        button->titleLabel()->setFont(ui::Font::systemFont(m_style.buttonFontSize));
        button->addTarget([action](ui::Control &, ui::Event *) { action(); }, ui::ControlEventTouchUpInside);
        m_notelineView->addSubview(button);
        return button;
    };
    // 960 + 44 = 1004, so both width buttons stand on the bottom edge, and the flexible top margin
    // keeps them there as the height changes.
    m_incWidthBtn = makeButton(QRectF(0, 960, 80, 44), QStringLiteral("W+"),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleRightMargin
            | ui::AutoresizingFlexibleTopMargin,
        [this] { incWidth(); });
    m_decWidthBtn = makeButton(QRectF(80, 960, 80, 44), QStringLiteral("W-"),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleLeftMargin
            | ui::AutoresizingFlexibleTopMargin,
        [this] { decWidth(); });

    setView(root);
}

void NoteLineViewController::viewDidLoad()
{
    registerObservers();

    const QColor margin = toQColor(InterfaceTheme::defaultMarginColor());
    m_notelinePane->setBackgroundColor(margin);
    // The bands take the pane's frame as given in the table of views (x included), so they reach
    // past the pane's right edge by the pane switch's width; the window's edge cuts that off.
    const QRectF pane = m_notelinePane->frame();
    m_statusView = std::make_shared<ui::View>(
        QRectF(pane.x(), pane.y() - m_style.statusBandHeight, pane.width(), m_style.statusBandHeight));
    m_statusView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_statusViewBottom = std::make_shared<ui::View>(
        QRectF(pane.x(), pane.y() + pane.height(), pane.width(), m_style.statusBandHeight));
    m_statusViewBottom->setAutoresizingMask(
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    for (const auto &band : { m_statusView, m_statusViewBottom }) {
        band->setBackgroundColor(margin);
        band->setAlpha(0);
        m_notelinePane->addSubview(band);
    }

    const AppServices *services = AppServices::current();
    // Without the app services the width comes from the user defaults, or is kDefaultWidth when
    // none was saved.
    const float width = services ? float(services->marginPanelWidth()) : savedWidth();
    QRectF frame = view()->frame();
    frame.setWidth(width + float(kPaneSwitchWidth));
    // The flexible widths pass this change on to the pane, the cards' view and both bands, which
    // is why the bands are added before it.
    view()->setFrame(frame);

    refreshButtons();

    // The column's gestures (NoteLineViewControllerGestures.cpp).
    m_tapG = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer &g) { handleTapGesture(g); });
    m_dtapG = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer &g) { handleDTapGesture(g); });
    m_dtapG->setNumberOfTapsRequired(2);
    // A double click is not two clicks: the click waits until no second one can follow.
    m_tapG->requireGestureRecognizerToFail(m_dtapG);
    m_longG = std::make_shared<ui::LongPressGestureRecognizer>(
        [this](ui::GestureRecognizer &g) { handleLongPressGesture(g); });
    m_notelineView->addGestureRecognizer(m_tapG);
    m_notelineView->addGestureRecognizer(m_dtapG);
    m_notelineView->addGestureRecognizer(m_longG);
    for (ui::GestureRecognizer *recognizer : columnRecognizers())
        recognizer->setDelegate(this);

    colourWidthButtons();
    // The width buttons show on every desktop window (never the phone idiom).
    m_markMode = defaults().boolForKey(kMarkModeKey) ? 1 : 0;
}

// Sets x and width of both buttons afresh in each layout pass, whatever autoresizing made of them,
// and keeps their y and height.
void NoteLineViewController::viewWillLayoutSubviews()
{
    const qreal half = view()->bounds().width() / 2;
    QRectF inc = m_incWidthBtn->frame(), dec = m_decWidthBtn->frame();
    m_incWidthBtn->setFrame(QRectF(0, inc.y(), half, inc.height()));
    m_decWidthBtn->setFrame(QRectF(half, dec.y(), half, dec.height()));
}

// Calling view() first makes sure loadView() has run; without it the member could still be null.
ui::View *NoteLineViewController::notelineView()
{
    view();
    return m_notelineView.get();
}

std::array<ui::GestureRecognizer *, 3> NoteLineViewController::columnRecognizers() const
{
    return { m_tapG.get(), m_dtapG.get(), m_longG.get() };
}

// Decides whether one of the column's gestures may start. Editing a card or drawing with the pen
// stops any recogniser that asks; the later tests concern just the three from columnRecognizers().
// A single tap is still accepted on a closed column, where a double tap or long press is not.
bool NoteLineViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    if (editingFootNoteView())
        return false;
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    if (host && host->noteLineDrawingMode())
        return false;
    const bool tap = recognizer == m_tapG.get();
    const bool twoTapsOrLong = recognizer == m_dtapG.get() || recognizer == m_longG.get();
    if (!tap && !twoTapsOrLong)
        return true;
    // A closed column shows only its pane switch: no page note can be made there.
    if (twoTapsOrLong && m_notelineView->bounds().width() < m_style.closedColumnWidth)
        return false;
    // The buttons and the cards lie inside the cards' view, so its recognisers see their clicks
    // first; recognising there would cancel the click the button or the card is waiting for.
    const QPointF at = recognizer->locationInView(m_notelineView.get());
    for (const auto &button : { m_incWidthBtn, m_decWidthBtn }) {
        if (button->frame().contains(at))
            return false;
    }
    for (const CardEntry &entry : std::as_const(m_footnoteViewLst)) {
        const FootNoteView &card = *entry.footView;
        if (card.isHidden() || !card.noteFrameView())
            continue;
        // The drawn part of a card can lie away from the card's own frame, which stays at the
        // anchor. So the frame view is tested, converted into the cards' view, where the point is
        // given too.
        const ui::View *frame = card.noteFrameView();
        if (frame->convertRectTo(frame->bounds(), m_notelineView.get()).contains(at))
            return false;
    }
    return true;
}

void NoteLineViewController::colourWidthButtons()
{
    for (const auto &button : { m_incWidthBtn, m_decWidthBtn })
        colourLikeWidthButtons(*button);
}

// The colours are computed from the theme at the time of the call, so RefreshTheme() has to run
// this again for the width buttons.
void NoteLineViewController::colourLikeWidthButtons(ui::Button &button)
{
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    button.setTitleColor(toQColor(tint), ui::ControlStateNormal);
    button.setTitleColor(toQColor(InterfaceTheme::defaultDisableColor()), ui::ControlStateDisabled);
    button.setTitleColor(toQColor(FlatUIKit::pressedTint(tint)), ui::ControlStateHighlighted);
}

void NoteLineViewController::registerObservers()
{
    // Of the column's observers, the recolouring's and the note list's register with their own
    // work.
    const void *self = this;
    auto observe = [&](const QString &name, std::function<void(const fnd::Notification &)> handler) {
        // All handlers are registered under the same address, so the destructor can remove them
        // with one call.
        center().addObserver(self, name, nullptr, std::move(handler));
    };
    observe(notif::kCloseAllFootBadge, [this](const fnd::Notification &) { closeAllFootBadge(); });
    observe(notif::kOpenAllFootBadge, [this](const fnd::Notification &) { openAllFootBadge(); });
    observe(InterfaceTheme::kRefreshThemeName, [this](const fnd::Notification &) { RefreshTheme(); });
    observe(notif::kResetNoteline, [this](const fnd::Notification &) { ResetNoteline(); });
    observe(notif::kEscapeCommand, [this](const fnd::Notification &) { EscapeCommand(); });
    observe(notif::kInputSuggestion, [this](const fnd::Notification &n) { InputSuggestion(n); });
    registerEditorObservers();
    registerColourObservers();
}

// ---- Width --------------------------------------------------------------------------------------

float NoteLineViewController::savedWidth() const
{
    const QVariant stored = defaults().objectForKey(kNotelineWidthKey);
    // Testing for a stored value, not for zero, lets the default stand in only when nothing was
    // saved.
    return stored.isValid() ? stored.toFloat() : kDefaultWidth;
}

void NoteLineViewController::refreshButtons()
{
    if (!isViewLoaded())
        return;
    const float w = savedWidth();
    // Comparing floats exactly works here because refreshWidth() stores a step converted to
    // double, and converting it back to float gives the same value.
    m_incWidthBtn->setEnabled(w != kWidthSteps[2]);
    m_decWidthBtn->setEnabled(w != kWidthSteps[0]);
}

void NoteLineViewController::incWidth()
{
    // Ends inline editing first, because UpdateNoteline() leaves the cards unlaid while one is
    // being edited, and they have to follow the new width.
    setEditingFootNoteView(nullptr);
    // Without a saved width the column shows 300 points, and the steps start from there.
    const float w = savedWidth();
    int step = 1;
    // A width equal to the middle step already goes on to the largest one, hence >= here, while a
    // width between the smallest and the middle step stops at the middle.
    if (w >= kWidthSteps[1] && w <= kWidthSteps[2])
        step = 2;
    refreshWidth(step);
}

void NoteLineViewController::decWidth()
{
    setEditingFootNoteView(nullptr);
    const float w = savedWidth();
    int step = 0;
    // Strictly greater, unlike incWidth(): from the middle step itself the column goes to the
    // smallest, and from a width between the middle and the largest it returns to the middle.
    if (w > kWidthSteps[1] && w <= kWidthSteps[2])
        step = 1;
    refreshWidth(step);
}

// Saves the chosen step before posting, so an observer that reads the saved width finds the new
// one. A step outside 0 to 2 saves nothing but still sends both notifications.
void NoteLineViewController::refreshWidth(int step)
{
    if (step >= 0 && step <= 2) {
        defaults().setObject(QVariant(double(kWidthSteps[step])), kNotelineWidthKey);
        defaults().synchronize();
    }
    // switchNoteLine() posts the same name without user info; the refreshmargin entry is what
    // tells a change of width from a press on the pane switch.
    center().post(notif::kSwitchNoteLine, static_cast<const void *>(this),
        { { QStringLiteral("refreshmargin"), QVariant(1.0) } });
    center().post(notif::kNotelineSizeChange, static_cast<const void *>(this));
}

void NoteLineViewController::switchNoteLine()
{
    center().post(notif::kSwitchNoteLine, static_cast<const void *>(this));
}

// ---- Observers ----------------------------------------------------------------------------------

void NoteLineViewController::ResetNoteline()
{
    const void *self = this;
    // An empty list stamps no card, so the sweep in updateCards() removes them all. While a card
    // is being edited, UpdateNoteline() returns before that and the cards stay.
    UpdateNoteline({}, false);
    center().post(notif::kCancelEditNote, self);
    center().post(notif::kCancelPopupLink, self);
    forgetNoteList();
}

void NoteLineViewController::RefreshTheme()
{
    if (isViewLoaded()) {
        m_paneSwitch->setNeedsDisplay();
        colourWidthButtons();
        const QColor margin = toQColor(InterfaceTheme::defaultMarginColor());
        // The bands are made later than the pane, in viewDidLoad(), hence the null check.
        for (const auto &view : { m_notelinePane, m_statusView, m_statusViewBottom }) {
            if (view)
                view->setBackgroundColor(margin);
        }
        m_notelineView->setNeedsDisplay();
    }
    // A picker made before keeps the old blending of the highlight colours: never reuse it.
    makeColorPicker();
}

// ---- Modes --------------------------------------------------------------------------------------

void NoteLineViewController::setReviewMode(int mode)
{
    // Any non-zero mode starts a review afresh, even when one is already running: the start date
    // is reset and the collected note states are dropped.
    if (mode) {
        m_reviewStartDate = fnd::Clock::now();
        m_reviewNoteStates = QVariantMap();
    } else {
        // Store changes during the review only marked the list dirty; relist once now.
        if (m_dbDirtyInReview)
            listNotes();
        m_reviewStartDate = QDateTime();
        m_reviewNoteStates = QVariantMap();
    }
    // Set last, so listNotes() above still runs with the old mode in place.
    m_reviewMode = mode;
}

void NoteLineViewController::setMarkMode(int mode)
{
    m_markMode = mode;
    // viewDidLoad() reads this back as a bool, so any non-zero mode returns as 1 in the next
    // controller.
    defaults().setInteger(mode, kMarkModeKey);
}

// ---- Cards --------------------------------------------------------------------------------------

void NoteLineViewController::UpdateNoteline(const QList<NoteLineEntry> &entries, bool notesDirty)
{
    // Inline editing holds the cards still; a card whose note was deleted ends it first.
    if (FootNoteView *editing = editingFootNoteView()) {
        if (editing->bookNote() && editing->bookNote()->noteid().isEmpty())
            setEditingFootNoteView(nullptr);
    }
    // Asked again because the block above may just have ended the editing; in that case the update
    // goes on as usual.
    if (editingFootNoteView()) {
        refreshEditingFootNoteView();
        return;
    }
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    // Rebuilt cards have no earlier position to move from, so a dirty list is applied without
    // animation.
    const bool animated = !notesDirty && !(host && host->noteLineSyncMode());
    if (animated)
        ui::View::beginAnimations();
    updateCards(entries, notesDirty);
    if (animated)
        ui::View::commitAnimations();
}

std::shared_ptr<FootNoteView> NoteLineViewController::makeCard(const NoteLineEntry &entry, float anchorY)
{
    // The height of 1 is a placeholder: the layout passes the real height to setFrameYOff().
    const QRectF frame(0, anchorY, m_notelinePane->bounds().width(), 1);
    auto card = entry.note ? std::make_shared<FootNoteView>(entry.note, frame)
                           : std::make_shared<FootNoteView>(entry.link, frame);
    card->setBackgroundColor(Qt::transparent);
    // shared_from_this() needs the controller to be owned by a shared_ptr already, so cards cannot
    // be made from the constructor.
    card->setNoteLine(std::static_pointer_cast<NoteLineViewController>(shared_from_this()));
    m_notelineView->addSubview(card);
    return card;
}

// The first rule that applies decides. A link card follows the hide-links setting alone; a focused
// note, or any note in forum mode, shows. Otherwise a title or a comment is enough to show a note.
// An untitled note with no comments and two links shows unless links are hidden, and with no links
// it is hidden.
bool NoteLineViewController::cardHidden(const FootNoteView &card, bool hideLinks) const
{
    const std::shared_ptr<CvBookNote> &note = card.bookNote();
    if (!note)
        return hideLinks;
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    if (card.focus() || (host && host->noteLineForumMode()))
        return false;
    if (!note->notetitle().isEmpty())
        return false;
    const QVariantMap counts = note->linkAndCommentCount();
    if (counts.value(QStringLiteral("commentCount")).toInt() != 0)
        return false;
    return counts.value(QStringLiteral("linkCount")).toInt() == 0 || hideLinks;
}

void NoteLineViewController::updateCards(const QList<NoteLineEntry> &entries, bool notesDirty)
{
    view();
    // Each pass has its own number. Listed cards are stamped with it below, and a card still
    // carrying an older number is no longer listed and is swept out.
    ++m_updateTick;
    const bool hideLinks = defaults().boolForKey(kHideLinksKey);
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    const ui::View *reader = host ? host->noteLineReaderView() : nullptr;
    const float readerY = reader ? float(reader->frame().y()) : 0.0f;
    const QString focusId = host ? host->noteLineFocusNoteId() : QString();

    for (const NoteLineEntry &entry : entries) {
        const QString &key = entry.key;
        if (key.isEmpty())
            continue;
        // The entry's position counts from the reader view's top. With pos 120.6 and the reader at
        // y 44, the anchor is floor(164.6) = 164.
        float anchorY = std::floor(entry.pos + readerY);
        // NaN compares false with everything, which would break the ordering that the sort in
        // reLayoutAllFootviews() relies on.
        if (std::isnan(anchorY))
            anchorY = 0;
        const float xoff = entry.xoff;

        std::shared_ptr<FootNoteView> card;
        // There is one card per key. If a key comes twice in the list, the second entry finds the
        // first one's card and moves or replaces it, so the last entry wins.
        auto old = m_footnoteViewLst.find(key);
        if (old != m_footnoteViewLst.end()) {
            // A foot-note link still waiting for its text is made again once it may have it.
            if (notesDirty || !old->footView->loadingOver()) {
                old->footView->removeFromSuperview();
                m_footnoteViewLst.erase(old);
            } else {
                card = old->footView;
                QRectF f = card->frame();
                f.moveTop(anchorY);
                card->setFrame(f);
            }
        }
        if (!card) {
            card = makeCard(entry, anchorY);
            m_footnoteViewLst.insert(key, CardEntry { card, 0 });
        }
        const std::shared_ptr<CvBookNote> &note = card->bookNote();
        // The check for an empty focus id keeps a note with an empty noteid from counting as
        // focused when there is no focus. This must come before cardHidden(), which reads the
        // card's focus.
        card->setFocus(note && !focusId.isEmpty() && note->noteid() == focusId);
        card->setXoff(std::floor(xoff));
        card->setHidden(cardHidden(*card, hideLinks));
        m_footnoteViewLst[key].updateTick = m_updateTick;
    }

    // erase() returns the next entry, so the loop steps forward by hand only when it keeps a card.
    for (auto it = m_footnoteViewLst.begin(); it != m_footnoteViewLst.end();) {
        if (it->updateTick != m_updateTick) {
            it->footView->removeFromSuperview();
            it = m_footnoteViewLst.erase(it);
        } else {
            ++it;
        }
    }

    reLayoutAllFootviews();
    followPopupCard();
}

QRectF NoteLineViewController::readerRectInRoot() const
{
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    const ui::View *reader = host ? host->noteLineReaderView() : nullptr;
    // Rectangles can be converted only between views of one tree. The null rectangle returned
    // otherwise makes the layout leave the cards as they are.
    if (!reader || !isViewLoaded() || topmost(reader) != topmost(m_notelinePane.get()))
        return {};
    return reader->convertRectTo(reader->bounds(), m_notelinePane->superview());
}

// Places the cards in five passes: collect those anchored within the reader, sort them by anchor,
// shrink them if they are too tall together, push overlapping ones down, then push up from the
// bottom. Heights must be final before the pushing starts. Hidden cards and those anchored outside
// the reader keep their last place and take no room.
void NoteLineViewController::reLayoutAllFootviews()
{
    if (!isViewLoaded())
        return;
    const float H = float(view()->bounds().height());
    const QRectF readerRect = readerRectInRoot();
    if (readerRect.isNull())
        return;
    const float rTop = float(readerRect.y()), rBottom = float(readerRect.y() + readerRect.height());

    std::vector<Placement> records;
    records.reserve(size_t(m_footnoteViewLst.size()));
    for (const CardEntry &entry : std::as_const(m_footnoteViewLst)) {
        FootNoteView *card = entry.footView.get();
        const float y = float(card->frame().y());
        if (card->isHidden() || y < rTop || y > rBottom)
            continue;
        records.push_back({ card, y, 0, false, false });
    }
    // Equal anchors: the older highlight first; a card without a note or date counts as 1970, so
    // link cards come first.
    auto date = [](const FootNoteView *card) {
        const QDateTime d = card->bookNote() ? card->bookNote()->highlight_date() : QDateTime();
        return d.isValid() ? d.toMSecsSinceEpoch() : qint64(0);
    };
    // The sort fixes the order from top to bottom; the later passes move cards but never swap two
    // of them.
    std::stable_sort(records.begin(), records.end(), [&](const Placement &a, const Placement &b) {
        const float diff = a.top - b.top;
        if (diff != 0)
            return diff < 0;
        return date(a.card) < date(b.card);
    });

    float focusSum = 0, noteSum = 0, linkSum = 0, total = 0;
    for (Placement &r : records) {
        r.top -= kAboveAnchor;
        r.height = r.card->originHeight();
        r.isFocus = r.card->focus();
        r.isLink = !r.card->bookNote() && !r.isFocus;
        if (r.isFocus)
            focusSum += r.height + kFocusExtra;
        else if (r.isLink)
            linkSum += r.height;
        else
            noteSum += r.height;
        total += r.height;
    }

    // With H = 1000, 900 points are available. A focus card of 280 (300 with its extra), notes of
    // 600 and links of 400 weigh 8 * 300 + 4 * 600 + 400 = 5200. The factors are 7200 / 5200,
    // capped at 1, then 3600 / 5200 = 0.69 and 900 / 5200 = 0.17. The heights become 280, about
    // 415 and about 69, within the 900.
    if (total > H - kShrinkReserve) {
        const float avail = H - kShrinkReserve;
        const float weighted = kFocusWeight * focusSum + kNoteWeight * noteSum + kLinkWeight * linkSum;
        float kFocus = 0, kNote = 0, kLink = 0;
        if (weighted > 0) {
            kFocus = std::min(1.0f, kFocusWeight * avail / weighted);
            kNote = std::min(1.0f, kNoteWeight * avail / weighted);
            kLink = std::min(1.0f, kLinkWeight * avail / weighted);
        }
        for (Placement &r : records)
            r.height *= r.isFocus ? kFocus : (r.isLink ? kLink : kNote);
    }

    // Starting at 0 also keeps a card anchored in the first 10 points from beginning above the
    // column.
    float prev = 0;
    for (Placement &r : records) {
        r.top = std::max(r.top, prev);
        prev = r.top + r.height;
    }
    // With H = 1000 the limit is 950. Two cards of height 100 that want tops 880 and 890 are
    // pushed down to 880 and 980. Going back up, the second moves to 850, which becomes the new
    // limit, and the first moves to 750.
    float limit = H - kBottomReserve;
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        if (r->top + r->height > limit)
            r->top = limit - r->height;
        limit = r->top;
    }

    int number = 0;
    FootNoteView *focusCard = nullptr;
    for (const Placement &r : records) {
        FootNoteView *card = r.card;
        // The card's frame still holds the anchor, so this is how far the card is drawn from it;
        // negative means above.
        const float offset = r.top - float(card->frame().y());
        if (offset < kFarAbove || offset > H + kFarBelowBeyondHeight) {
            if (card->hasResource())
                card->clearResource();
        } else {
            // Numbers run from the top without gaps, because cards that gave up their content are
            // not counted.
            card->setNumber(++number);
            if (!card->hasResource())
                card->fillResource();
        }
        // Raising the cards in order puts a lower card over the one above it; the focus card is
        // raised once more after the loop and ends on top.
        m_notelineView->bringSubviewToFront(card);
        card->setFrameYOff(std::floor(offset), r.height);
        if (r.isFocus)
            focusCard = card;
    }
    if (focusCard)
        m_notelineView->bringSubviewToFront(focusCard);
}

bool NoteLineViewController::hasVisibleNotes() const
{
    const QRectF r = readerRectInRoot();
    if (r.isNull())
        return false;
    // Goes by the anchor, as the layout does, and counts note cards only; a link card never makes
    // this true.
    for (const CardEntry &entry : m_footnoteViewLst) {
        const qreal y = entry.footView->frame().y();
        if (entry.footView->bookNote() && y >= r.y() && y <= r.y() + r.height())
            return true;
    }
    return false;
}

FootNoteView *NoteLineViewController::findFootNoteView(const CvBookNote &note) const
{
    const QString id = note.noteid();
    for (const CardEntry &entry : m_footnoteViewLst) {
        // The pointer belongs to the table and stays valid only until an update drops or remakes
        // the card, so callers should not keep it.
        if (entry.footView->bookNote() && entry.footView->bookNote()->noteid() == id)
            return entry.footView.get();
    }
    return nullptr;
}

void NoteLineViewController::closeAllFootBadge()
{
    for (const CardEntry &entry : std::as_const(m_footnoteViewLst))
        entry.footView->closeFootBadge();
    m_badgeLock = true;
}

void NoteLineViewController::openAllFootBadge()
{
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    // With the column not shown nothing opens, and m_badgeLock keeps its value;
    // closeAllFootBadge() has no such condition.
    if (!host || host->noteLineNotemode() == 0)
        return;
    for (const CardEntry &entry : std::as_const(m_footnoteViewLst))
        entry.footView->openFootBadge();
    m_badgeLock = false;
}
