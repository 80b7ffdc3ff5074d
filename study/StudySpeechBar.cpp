/*
 * Builds the floating speech bar and keeps it in step with the shared speech manager.
 * Notifications set what shows: the start and stop of speech drive m_visible, and a theme change
 * repaints. The play and step buttons work the other way, calling the manager and then reading its
 * state back. The constructor subscribes before any view exists, so m_visible is remembered and
 * the refresh methods return early until install() has made the views.
 */
#include "study/StudySpeechBar.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/SpeechManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

namespace {
// The note line's review mode while questions and answers are studied (1 is browsing).
constexpr int kStudyingReviewMode = 2;
// The bar: its size, its distance from the workspace's foot, its buttons' size and places.
constexpr QSizeF kBarSize(250, 50);
// Measured from the foot to the bar's top edge: with a height of 50, the bar leaves 70 points free
// below it.
constexpr qreal kAboveFoot = 120;
constexpr qreal kButtonSide = 50;
// Four buttons 50 wide stand side by side from 25 to 225, which leaves 25 at either end of the 250
// wide bar.
constexpr qreal kButtonX[] = { 25, 75, 125, 175 };
} // namespace

StudySpeechBar::StudySpeechBar(CvUIRidovezuzeController &workspace)
    : m_workspace(workspace)
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The key of all three observers. The destructor must pass the same pointer to remove them,
    // because their handlers capture this.
    const void *self = this;
    SpeechManager &speech = SpeechManager::sharedInstance();
    center.addObserver(
        self, notif::kSpeechStarted, &speech, [this](const fnd::Notification &) { setVisible(true); });
    center.addObserver(
        self, notif::kSpeechStopped, &speech, [this](const fnd::Notification &) { setVisible(false); });
    center.addObserver(self, InterfaceTheme::kRefreshThemeName, nullptr,
        [this](const fnd::Notification &) { refreshTheme(); });
    speech.setHost(this);
}

StudySpeechBar::~StudySpeechBar()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    // A newer bar may have become the host since; clearing it here would leave that bar's speech
    // without one.
    if (SpeechManager::sharedInstance().host() == this)
        SpeechManager::sharedInstance().setHost(nullptr);
}

void StudySpeechBar::install(ui::View &board)
{
    const QRectF b = board.bounds();
    // On a board of 1000 x 800 the bar gets x = (1000 - 250) / 2 = 375 and y = 800 - 120 = 680.
    m_toolbar = std::make_shared<ui::View>(
        QRectF(QPointF((b.width() - kBarSize.width()) / 2, b.height() - kAboveFoot), kBarSize));
    // The bottom margin and the size stay fixed, so the bar keeps its distance from the foot and
    // its centring when the board is resized.
    m_toolbar->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin
        | ui::AutoresizingFlexibleTopMargin);
    ui::Layer *layer = m_toolbar->layer();
    layer->setBorderWidth(1);
    layer->setCornerRadius(3);
    layer->setShadowRadius(2);
    layer->setShadowOpacity(0.5);
    layer->setShadowOffset(QSizeF(0, 0));
    const auto button = [this](qreal x, void (StudySpeechBar::*action)()) {
        auto b = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        b->setFrame(QRectF(x, 0, kButtonSide, kButtonSide));
        b->addTarget(
            [this, action](ui::Control &, ui::Event *) { (this->*action)(); }, ui::ControlEventTouchUpInside);
        m_toolbar->addSubview(b);
        return b;
    };
    m_stopBtn = button(kButtonX[0], &StudySpeechBar::stopSpeech);
    m_playBtn = button(kButtonX[1], &StudySpeechBar::playSpeech);
    m_prevBtn = button(kButtonX[2], &StudySpeechBar::prevSpeech);
    m_nextBtn = button(kButtonX[3], &StudySpeechBar::nextSpeech);
    // The play button gets its tip in refreshPlayImage(), because its text changes with the paused
    // state.
    ui::ToolTip::setFor(*m_stopBtn, localized("StopSpeech"));
    ui::ToolTip::setFor(*m_prevBtn, localized("ToolbarPreviousPassage"));
    ui::ToolTip::setFor(*m_nextBtn, localized("ToolbarNextPassage"));
    // Speech may have started before the bar was installed, so the remembered state decides, not a
    // fixed "hidden".
    m_toolbar->setHidden(!m_visible);
    board.addSubview(m_toolbar);
    // Comes after all four buttons are made, since it sets their images without testing them one
    // by one.
    refreshTheme();
}

bool StudySpeechBar::inStudyReview() const
{
    const auto pane = m_workspace.detailController();
    const auto noteLine = pane ? pane->fNoteLineController : nullptr;
    return noteLine && noteLine->reviewMode() == kStudyingReviewMode && noteLine->noteEditView();
}

// The image names what a press will do, not the present state.
const char *StudySpeechBar::playImageName()
{
    return SpeechManager::sharedInstance().paused() ? "play50" : "pause50";
}

void StudySpeechBar::setVisible(bool visible)
{
    // Set before the refreshes, because refreshStepButtons() reads it. When the bar hides, the
    // step buttons keep their last state until speech starts again.
    m_visible = visible;
    if (m_toolbar)
        m_toolbar->setHidden(!visible);
    refreshPlayImage();
    refreshStepButtons();
}

void StudySpeechBar::refreshPlayImage()
{
    // Speech notifications can arrive before install(), when there is no button yet.
    if (!m_playBtn)
        return;
    setSimpleImage(*m_playBtn, QString::fromLatin1(playImageName()));
    ui::ToolTip::setFor(*m_playBtn,
        SpeechManager::sharedInstance().paused() ? localized("Speech") : localized("ToolbarPause"));
}

void StudySpeechBar::refreshStepButtons()
{
    // Testing one button is enough for both, as install() makes them together.
    if (!m_prevBtn || !m_visible)
        return;
    const SpeechManager &speech = SpeechManager::sharedInstance();
    m_prevBtn->setEnabled(speech.canPrev());
    m_nextBtn->setEnabled(speech.canNext());
}

void StudySpeechBar::refreshTheme()
{
    if (!m_toolbar)
        return;
    m_toolbar->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    m_toolbar->layer()->setBorderColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
    setSimpleImage(*m_stopBtn, QStringLiteral("stop50"));
    setSimpleImage(*m_prevBtn, QStringLiteral("rewind50"));
    setSimpleImage(*m_nextBtn, QStringLiteral("fastforward50"));
    refreshPlayImage();
}

void StudySpeechBar::stopSpeech()
{
    // The bar is not hidden here; that follows from the SpeechStopped notification.
    SpeechManager::sharedInstance().stopSpeech();
}

void StudySpeechBar::playSpeech()
{
    SpeechManager &speech = SpeechManager::sharedInstance();
    if (speech.paused())
        speech.continueSpeech();
    else
        speech.pauseSpeech();
    // No observer here listens for pausing or continuing, so the image and tip are refreshed by
    // hand.
    refreshPlayImage();
}

void StudySpeechBar::prevSpeech()
{
    SpeechManager::sharedInstance().prevSpeech();
    // Shows the new limits at once instead of at the workspace's next periodic refresh.
    refreshStepButtons();
}

void StudySpeechBar::nextSpeech()
{
    SpeechManager::sharedInstance().nextSpeech();
    refreshStepButtons();
}
