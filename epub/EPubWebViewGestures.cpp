/*
 * Puts a single and a double tap recogniser on the web view and asks the page what lies under the
 * point to choose between closing menus, editing a note and showing a picture. A single tap
 * remembers its point in m_lastBodyTap so that a double tap on a note can call off the delayed
 * body tap. Pictures pass through pictureInBook() and viewPicture() into a photo browser, and
 * closing it can take the reader to the picture last shown. m_photos must keep the browser's
 * order, because the closing index is looked up in it.
 */
#include "epub/EPubWebView.h"

#include "epub/EUIWebView.h"
#include "epub/EpubPictureList.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <QDir>
#include <QFileInfo>

// Taps and double taps on the page, and the book's pictures in the photo browser.

namespace {

// Delayed calls are registered and cancelled under this address, so both sides must pass the same
// view pointer.
const void *target(const EPubWebView *view)
{
    return static_cast<const void *>(view);
}

} // namespace

void EPubWebView::addTapRecognizers()
{
    // The web view may outlive this view a moment (its superview keeps it).
    const std::weak_ptr<bool> alive = m_alive;
    auto single = std::make_shared<ui::TapGestureRecognizer>([this, alive](ui::GestureRecognizer &r) {
        if (!alive.expired())
            tapRecognized(r.locationInView(m_web.get()));
    });
    auto twice = std::make_shared<ui::TapGestureRecognizer>([this, alive](ui::GestureRecognizer &r) {
        if (!alive.expired())
            doubleTapRecognized(r.locationInView(m_web.get()));
    });
    // The single tap is not told to wait for this one, so it may already have scheduled a body tap
    // when the double tap arrives.
    twice->setNumberOfTapsRequired(2);
    for (const auto &tap : { single, twice }) {
        // Touches still reach the page, which handles taps on its own highlights.
        tap->setCancelsTouchesInView(false);
        tap->setDelegate(m_web.get()); // they recognise together
        m_web->addGestureRecognizer(tap);
    }
}

std::shared_ptr<CvBookNote> EPubWebView::noteAtPoint(const QPointF &point)
{
    const QString id = callAndWait(QStringLiteral("noteAtPos"), { int(point.x()), int(point.y()) });
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Looks in the shared model, not in m_bookNotes, so a note can be found here that this view
    // does not list.
    return id.isEmpty() || !tool ? nullptr : tool->getNoteFromId(id);
}

void EPubWebView::tapRecognized(const QPointF &point)
{
    if (noteAtPoint(point))
        return; // a tap on a highlight is the page's
    if (ui::AnimationClock::shared().now() - ui::PopupMenu::lastDismissalTime() < kMenuTapSeconds)
        return; // this tap closed a menu
    // Comes before the selection test, so a reference is dismissed even when selected text stops
    // the rest of the tap.
    if (m_delegate)
        m_delegate->dismissReference();
    if (!isSelectionEmpty())
        return;
    ui::PopupMenu::dismissShownMenu(false);
    ui::MenuController::shared().setMenuVisible(false, true);
    // Kept because the point is also the argument under which the delayed body tap is cancelled.
    m_lastBodyTap = point;
    delayBodyTap(point);
}

void EPubWebView::doubleTapRecognized(const QPointF &point)
{
    // A link waiting to open must not carry the reader away once the tap proves to be a double
    // one.
    if (!m_delayOpenLinkInfo.isEmpty())
        cancelDelayOpenLink();
    if (const std::shared_ptr<CvBookNote> note = noteAtPoint(point)) {
        fnd::NotificationCenter::defaultCenter().post(notif::kPopupEditNote, target(this),
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("hasNoteLine"), m_delegate && m_delegate->noteMode() != 0 },
                { QStringLiteral("autoAddText"), true } });
        // Cancels with the stored point, as the double tap's own point may differ from it by a
        // little and would then not match.
        if (m_lastBodyTap)
            fnd::DelayedCalls::cancel(target(this), "delayBodyTap", *m_lastBodyTap);
        fnd::DelayedCalls::perform(
            target(this), "delayDismissMenu", {}, kFocusedCommandMs, [] { delayDismissMenu(); });
        return;
    }
    const QString src
        = callAndWait(QStringLiteral("MyAppGetHTMLElementsAtPoint_IMG"), { int(point.x()), int(point.y()) });
    if (!src.isEmpty())
        viewPicture(pictureInBook(src, m_resPath, m_bookFolder), false);
}

void EPubWebView::delayDismissMenu()
{
    ui::PopupMenu::dismissShownMenu(false);
}

// ---- Pictures --------------------------------------------------------------------------------------

bool EPubWebView::viewPicture(const QString &path, bool showGrid)
{
    // Only a picture of the book's own folder: an address leading out of it, or a link, opens
    // nothing, and the walk lists only that folder.
    const QString folder = QFileInfo(m_bookFolder.isEmpty() ? m_resPath : m_bookFolder).canonicalFilePath();
    const QFileInfo picture(path);
    // Canonical paths on both sides resolve linked directories: a file reached through a folder
    // link that leads out of the book fails the prefix test, though its written path looked right.
    if (path.isEmpty() || folder.isEmpty() || picture.isSymLink() || !picture.isFile()
        || !picture.canonicalFilePath().startsWith(folder + QLatin1Char('/')))
        return false;
    const EpubPictureList::Pictures found = EpubPictureList::picturesAround(picture.canonicalFilePath());
    if (found.paths.isEmpty())
        return false;
    QList<ui::PhotoBrowserPhotoPtr> photos;
    for (const QString &file : found.paths)
        photos.append(ui::PhotoBrowserPhoto::withFile(file));
    // Same order as the photos given to the browser, so its index can be turned back into a path
    // on closing.
    m_photos = found.paths;
    m_photosFromGrid = showGrid;
    auto browser = std::make_shared<ui::PhotoBrowser>(photos);
    browser->setGridShown(showGrid);
    if (!showGrid)
        browser->setCurrentPhotoIndex(found.startIndex);
    // The browser may outlive this view because the delegate holds it too, hence the alive test.
    // It comes in as an argument; capturing its shared pointer would make it own itself.
    browser->setFinishHandler([this, alive = std::weak_ptr<bool>(m_alive)](ui::PhotoBrowser &closed) {
        if (!alive.expired())
            photoBrowserDidFinishModalPresentation(closed);
    });
    m_photoBrowser = browser;
    if (m_delegate)
        m_delegate->holdPhotoBrowser(browser);
    ui::Window *shown = window();
    ui::ViewController *root = shown ? shown->rootViewController() : nullptr;
    if (root) {
        const QSizeF size = root->view()->bounds().size();
        // Leaves 100 of the height free and keeps the proportions: a 1000 by 800 root gives 700
        // high and 1000 * 700 / 800 = 875 wide. A root no higher than 100 sets no preferred size.
        const qreal high = size.height() - 100;
        if (size.height() > 0 && high > 0)
            browser->setPreferredContentSize(QSizeF(size.width() * high / size.height(), high));
        browser->presentFrom(*root, true);
    }
    return true;
}

void EPubWebView::photoBrowserDidFinishModalPresentation(ui::PhotoBrowser &browser)
{
    const int index = browser.currentIndex();
    // The index may lie outside the list, so it is checked before use. A browser opened as a grid
    // does not move the reader when it closes.
    if (index >= 0 && index < m_photos.size() && m_delegate && !m_photosFromGrid) {
        const QString shown = m_photos.at(index);
        const QString name = QFileInfo(shown).fileName();
        // The delegate searches by bare file name, and an empty answer leaves the reader where
        // they are.
        const QString file = m_delegate->webViewFindImage(*this, name);
        if (!file.isEmpty()) {
            m_delegate->webViewOpenLinkWithPath(*this, file, name);
            m_delegate->setLastEpubPictureViewed(shown);
        }
    }
    m_photos.clear();
    // Only the browser still held is let go, so a late close of an older one does not drop its
    // successor. These releases may destroy the browser, so nothing after them may use the
    // reference.
    if (m_photoBrowser.get() == &browser) {
        m_photoBrowser.reset();
        if (m_delegate)
            m_delegate->holdPhotoBrowser(nullptr);
    }
}
