// The workspace's web look-ups: the services menu at a selection and under the more button, each
// service's page opened in the in-app browser, the look-up repeated while that page shows, and the
// browser, history, search and cloud commands that share the bar and the menu.
//
// Failure modes: an empty text opens the service's page for nothing; a look-up repeated while no
// look-up page shows only keeps the text; a selection menu asked for without a view in a window
// shows nothing.
#include "study/CvUIRidovezuzeController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/ResearchAddress.h"
#include "epub/CIALBrowserViewController.h"
#include "model/ModelNotifications.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/View.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIDetailViewController.h"

#include <QUrl>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The services menu under the more button: its width and a row's height.
constexpr qreal kServicesWidth = 200;
// There are six services in the list, five fixed and one chosen by language, so the menu is 6 * 50
// = 300 high.
constexpr int kServicesRowHeight = 50;
// How long the look-up message shows.
constexpr double kPromptSeconds = 2.0;

} // namespace

// The lambdas hold a plain this, so the registrations must not outlive the controller.
void CvUIRidovezuzeController::observeResearch()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    center.addObserver(self, notif::kResearchOnWeb, nullptr,
        [this](const fnd::Notification &n) { researchOnWeb(n.userInfo()); });
    center.addObserver(self, notif::kUpdateResearchOnWeb, nullptr,
        [this](const fnd::Notification &n) { updateResearchOnWeb(n.userInfo()); });
    center.addObserver(
        self, notif::kStopWebDownload, nullptr, [this](const fnd::Notification &) { stopWebDownload(); });
}

// ---- Taking the text -----------------------------------------------------------------------------

void CvUIRidovezuzeController::takeResearchText(const QVariantMap &info)
{
    // All three fields are replaced together. A missing entry becomes an empty string, so nothing
    // of an earlier selection leaks into the new look-up.
    m_researchText = research::takenText(info.value(key("text")).toString());
    m_researchOtherText = info.value(key("otherText")).toString();
    m_researchLan = info.value(key("lan")).toString();
}

void CvUIRidovezuzeController::researchOnWeb(const QVariantMap &info)
{
    takeResearchText(info);
    // Missing means 0. The value is kept for goURL, which reads it when a service is picked;
    // updateResearchOnWeb leaves it as it is.
    m_browserMode = info.value(key("browserMode")).toInt();

    // A menu item may be picked after the controller has gone, so each action checks this before
    // calling the service.
    const std::weak_ptr<bool> alive = m_alive;
    const auto item = [this, alive](const QString &title, void (CvUIRidovezuzeController::*service)()) {
        return ui::PopupMenu::Item(title, [this, alive, service] {
            if (alive.lock())
                (this->*service)();
        });
    };
    // The last site depends on the language sent with the selection. research() goes by the user's
    // first preferred language instead.
    const bool chinese = m_researchLan == QLatin1String("zh");
    const QList<ui::PopupMenu::Item> items {
        item(QStringLiteral("Wiki"), &CvUIRidovezuzeController::researchOnWiki),
        item(QStringLiteral("Google"), &CvUIRidovezuzeController::researchOnGoogle),
        item(QStringLiteral("Bing"), &CvUIRidovezuzeController::researchOnBing),
        chinese ? item(QStringLiteral("知乎"), &CvUIRidovezuzeController::researchOnZhihu)
                : item(QStringLiteral("Quora"), &CvUIRidovezuzeController::researchOnQuora),
        item(localized("Image"), &CvUIRidovezuzeController::researchOnImage),
        item(localized("Translate"), &CvUIRidovezuzeController::researchOnTranslate),
    };
    // An earlier menu still on screen is closed without animation before the member holding it is
    // replaced.
    if (m_researchMenu && m_researchMenu->isMenuVisible())
        m_researchMenu->dismissAnimated(false);
    m_researchMenu = std::make_shared<ui::PopupMenu>(items);
    m_researchMenu->setMenuTag(static_cast<const void *>(this));
    // The view the selection lies in answers synchronously, so it is alive while this runs.
    auto *anchor = static_cast<ui::View *>(info.value(key("view")).value<void *>());
    const QRectF rect = info.value(key("rect")).toRectF();
    // Without a view in a window the menu is built and kept, but not shown.
    if (anchor && anchor->window())
        m_researchMenu->showFromRect(rect, anchor);
}

void CvUIRidovezuzeController::updateResearchOnWeb(const QVariantMap &info)
{
    takeResearchText(info);
    // researchOn records the service and stopWebDownload clears it, so a changed selection repeats
    // the look-up only between those two. Otherwise the text just waits for the next service
    // picked.
    if (m_researchMode != research::None)
        researchOn(m_researchMode);
}

void CvUIRidovezuzeController::stopWebDownload()
{
    m_researchMode = research::None;
}

// ---- The services under the more button ---------------------------------------------------------

void CvUIRidovezuzeController::research(ui::View *)
{
    // Runs before the menu is built; the rows below carry no text of their own and use whatever
    // the research fields hold when one is picked.
    researchPreset();

    using Service = void (CvUIRidovezuzeController::*)();
    QVariantList commands;
    const auto command = [this, &commands](const char *title, Service service) {
        commands.append(QVariantMap { { key("title"), localized(title) },
            { key("object"), QVariant::fromValue(static_cast<void *>(this)) },
            { key("selector"),
                QVariant::fromValue(CvUIMenuController::Selector(
                    [this, service](const QVariant &, const QVariant &) { (this->*service)(); })) } });
    };
    command(QT_TRANSLATE_NOOP("Localizable", "Translate"), &CvUIRidovezuzeController::researchOnTranslate);
    command(QT_TRANSLATE_NOOP("Localizable", "Wiki"), &CvUIRidovezuzeController::researchOnWiki);
    command(QT_TRANSLATE_NOOP("Localizable", "Google"), &CvUIRidovezuzeController::researchOnGoogle);
    command(QT_TRANSLATE_NOOP("Localizable", "Image"), &CvUIRidovezuzeController::researchOnImage);
    command(QT_TRANSLATE_NOOP("Localizable", "Bing"), &CvUIRidovezuzeController::researchOnBing);
    // Only the first preferred language counts: "zh-Hans" in front selects the Chinese site, the
    // same entry in second place does not. An empty list falls to the other branch.
    const QStringList languages = fnd::PreferredLanguages::list();
    if (!languages.isEmpty() && languages.first().startsWith(QLatin1String("zh")))
        command(QT_TRANSLATE_NOOP("Localizable", "知乎"), &CvUIRidovezuzeController::researchOnZhihu);
    else
        command(QT_TRANSLATE_NOOP("Localizable", "Quora"), &CvUIRidovezuzeController::researchOnQuora);

    auto menu = std::make_shared<CvUIMenuController>();
    menu->commandTable = commands;
    menu->rowHeight = kServicesRowHeight;
    const QSizeF size(kServicesWidth, kServicesRowHeight * commands.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    // Closes the menu whose row led here before m_popover takes the new one; otherwise the old
    // popover would be dropped without being dismissed.
    dismissPopover(false);
    m_popover = std::make_shared<CvUIPopoverController>(menu);
    m_popover->setPopoverPreferContentSize(size);
    m_popover->setDelegate(this);
    // The popover is already stored at this point, so a return here leaves it unpresented but
    // still reachable by dismissPopover.
    if (!isViewLoaded() || !view()->window() || !m_moreBtn)
        return;
    const QRectF from = m_moreBtn->convertRectTo(m_moreBtn->bounds(), view());
    m_popover->presentPopoverFromRect(
        from, view(), ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown, true);
}

// ---- Running a service ---------------------------------------------------------------------------

void CvUIRidovezuzeController::researchOnGoogle()
{
    // This and the wrappers below bind one service each, because both menus store a service as a
    // pointer to a method without parameters.
    researchOn(research::Google);
}

void CvUIRidovezuzeController::researchOnTranslate()
{
    researchOn(research::Translate);
}

void CvUIRidovezuzeController::researchOnImage()
{
    researchOn(research::Image);
}

void CvUIRidovezuzeController::researchOnQuora()
{
    researchOn(research::Quora);
}

void CvUIRidovezuzeController::researchOnZhihu()
{
    researchOn(research::Zhihu);
}

void CvUIRidovezuzeController::researchOnWiki()
{
    researchOn(research::Wiki);
}

void CvUIRidovezuzeController::researchOnBing()
{
    researchOn(research::Bing);
}

void CvUIRidovezuzeController::researchOn(int service)
{
    const QString address
        = research::address(research::Service(service), m_researchText, m_researchOtherText, m_researchLan);
    // An empty address ends here with nothing changed: the popover stays, the mode stays and the
    // recorded service is kept.
    if (address.isEmpty())
        return;
    dismissPopover(false);
    checkStatus();
    goURL(address);
    // Recorded after goURL. Should opening the page lead to stopWebDownload on the way, the
    // service is still set at the end and later updates repeat it.
    m_researchMode = service;
}

// A page or history step belongs to the document's side, so the notebook alone gives way to side
// by side. The other modes are left as they are.
void CvUIRidovezuzeController::checkStatus()
{
    if (m_displayMode == StudyDisplayMode::NotebookOnly)
        setDisplayMode(StudyDisplayMode::SideBySide);
}

void CvUIRidovezuzeController::goURL(const QString &address)
{
    // The desktop reports the pad idiom: a browser beside the document opens the note line column.
    const int mode = m_browserMode;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Done before the page is opened, and only when the note line is off, so one that is already
    // on keeps its mode.
    if (mode == 2 && m_detailController && m_detailController->notemode() == 0)
        center.post(notif::kSwitchNoteLine, static_cast<const void *>(this), { { key("notemode"), 1 } });
    // The source may be unset or may yield no browser. When there is one, it loads the page
    // directly and neither the download request nor the message below is sent.
    if (CIALBrowserViewController *browser = m_webBrowserSource ? m_webBrowserSource() : nullptr) {
        browser->loadURL(QUrl(address));
        return;
    }
    center.post(notif::kWebDownload, static_cast<const void *>(this),
        { { key("url"), address }, { key("mode"), mode } });
    // A view not yet loaded gives an empty frame; the message is posted all the same.
    const QRectF frame = isViewLoaded() ? view()->convertRectTo(view()->bounds(), nullptr) : QRectF();
    center.post(notif::kShowHUD, static_cast<const void *>(this),
        { { key("message"), localized("TranslatePrompt") }, { key("duration"), kPromptSeconds },
            { key("frame"), frame } });
}

// ---- Browser, history, search and cloud commands -------------------------------------------------

void CvUIRidovezuzeController::webBrowser(ui::View *)
{
    dismissPopover(true);
    checkStatus();
    if (m_detailController)
        m_detailController->webBrowser();
}

void CvUIRidovezuzeController::goBack(ui::View *)
{
    dismissPopover(false);
    checkStatus();
    // The button is tested again, since the menu row reflects its state when the menu was built.
    // Sending the touch event runs the bar button's own action, so the history step is not
    // repeated here.
    if (m_detailController && m_detailController->browseBar()->backButton()->isEnabled())
        m_detailController->browseBar()->backButton()->sendActionsForControlEvents(
            ui::ControlEventTouchUpInside);
    // Opens the menu afresh, which rebuilds the back and forward rows from the buttons' present
    // state and lets the user step several times. goForward does the same.
    more(m_moreBtn.get());
}

void CvUIRidovezuzeController::goForward(ui::View *)
{
    dismissPopover(false);
    checkStatus();
    if (m_detailController && m_detailController->browseBar()->forwardButton()->isEnabled())
        m_detailController->browseBar()->forwardButton()->sendActionsForControlEvents(
            ui::ControlEventTouchUpInside);
    more(m_moreBtn.get());
}

void CvUIRidovezuzeController::search(ui::View *)
{
    // On a wide board, or one not narrower than kNarrowWidth, the command does nothing.
    if (isViewLoaded() && view()->bounds().width() >= kNarrowWidth)
        return;
    // With the search bar already visible, the command only takes the keyboard focus away from it.
    if (m_searchBar && !m_searchBar->isHidden()) {
        m_searchBar->resignFirstResponder();
        return;
    }
    const QString command = QStringLiteral("NotebookSearch");
    // Goes through the keyboard command path, asking first whether the command can be handled now.
    if (canProcessKeyDown(command, 0, nullptr))
        keyDown(command, 0);
}

void CvUIRidovezuzeController::cloudSetting(ui::View *sender)
{
    // Follows the same rule as commandAnchor: a button is its own anchor and leaves the popover
    // open, while a menu row's null sender closes the menu and uses the more button.
    ui::View *anchor = sender;
    if (!dynamic_cast<ui::Button *>(sender)) {
        anchor = m_moreBtn.get();
        dismissPopover(false);
    }
    if (m_detailController)
        m_detailController->evernoteSetting(anchor);
}
