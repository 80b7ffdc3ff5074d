// The note picture viewer: the drawings of the notebook's notes paged in a photo browser over the
// root view, and the note of the last picture shown focused when it closes. Also the board's
// double-click gate.
//
// Failure modes: a picture of another notebook is still shown, last; a picture whose note or
// comment is gone shows the browser's empty placeholder; a notebook without drawings opens no
// viewer from the menu; when the last shown note is gone the focus request names no note.
#include "study/CvUIRidovezuzeController.h"

#include "mindmap/MindMapNotifications.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/comments/CommentsNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "review/NotePicturePhoto.h"

#include <QUrl>

namespace {

const QByteArray kDelayDisableDoubleClickCheck = QByteArrayLiteral("delayDisableDoubleClickCheck");
// The form sheet is this much less high than the root view.
constexpr qreal kSheetHeightInset = 100;
// The notebook pane focuses the note once the sheet has gone.
constexpr double kFocusDelaySeconds = 0.8;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The addresses of the notebook's drawings: newest note first, each note's comments in order.
QStringList pictureAddressesOf(const QString &topicid)
{
    QStringList addresses;
    if (topicid.isEmpty())
        return addresses;
    const QList<std::shared_ptr<CvBookNote>> notes
        = CvModelTool::sharedInstance()->getTopicNotesContainsPicture(topicid);
    for (const std::shared_ptr<CvBookNote> &note : notes) {
        const QVariantList items = note->notes();
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i).toMap().value(key("type")).toString() == CvBookNote::kPaintNote)
                addresses.append(NotePicturePhoto::pictureAddress(note->noteid(), i));
        }
    }
    return addresses;
}

} // namespace

void CvUIRidovezuzeController::observePictures()
{
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        outline::kViewNotePicture, nullptr,
        [this](const fnd::Notification &n) { viewNotePicture(n.userInfo()); });
}

QSizeF CvUIRidovezuzeController::pictureSheetSize(const QSizeF &rootSize)
{
    if (rootSize.height() <= kSheetHeightInset)
        return {};
    const qreal height = rootSize.height() - kSheetHeightInset;
    return QSizeF(rootSize.width() * height / rootSize.height(), height);
}

void CvUIRidovezuzeController::viewNotePicture(const QVariantMap &info)
{
    const QString target = NotePicturePhoto::pictureAddress(
        info.value(key("noteid")).toString(), info.value(key("commentindex")).toInt());
    openPictureViewer(target);
}

void CvUIRidovezuzeController::viewPictures(ui::View *)
{
    dismissPopover(false);
    // The notebook's drawings from the first; EPUB pictures come with EPUB in the reader.
    openPictureViewer({});
}

void CvUIRidovezuzeController::openPictureViewer(const QString &target)
{
    QStringList addresses
        = pictureAddressesOf(fSearchViewController ? fSearchViewController->currTopic() : QString());
    if (!target.isEmpty() && !addresses.contains(target))
        addresses.append(target);
    if (addresses.isEmpty())
        return;
    QList<std::shared_ptr<NotePicturePhoto>> photos;
    QList<ui::PhotoBrowserPhotoPtr> pages;
    for (const QString &address : addresses) {
        photos.append(NotePicturePhoto::photoWithURL(QUrl(address)));
        pages.append(photos.last()->browserPhoto());
    }
    m_photos = photos;
    auto browser = std::make_shared<ui::PhotoBrowser>(pages);
    browser->setCurrentPhotoIndex(target.isEmpty() ? 0 : int(addresses.indexOf(target)));
    const std::weak_ptr<bool> alive = m_alive;
    browser->setFinishHandler([this, alive](ui::PhotoBrowser &closed) {
        if (alive.lock())
            photoBrowserDidFinishModalPresentation(closed);
    });
    m_photoBrowser = browser;

    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    if (!window)
        return;
    ui::ViewController *root = window->rootViewController() ? window->rootViewController() : this;
    browser->setPreferredContentSize(pictureSheetSize(root->view()->bounds().size()));
    browser->presentFrom(*root, true);
}

int CvUIRidovezuzeController::numberOfPhotosInPhotoBrowser(const ui::PhotoBrowser &) const
{
    return int(m_photos.size());
}

std::shared_ptr<NotePicturePhoto> CvUIRidovezuzeController::photoBrowser(
    const ui::PhotoBrowser &, int index) const
{
    return index >= 0 && index < m_photos.size() ? m_photos.at(index) : nullptr;
}

void CvUIRidovezuzeController::photoBrowserDidFinishModalPresentation(ui::PhotoBrowser &browser)
{
    // The browser has taken itself down; its last picture names the note to focus.
    const std::shared_ptr<NotePicturePhoto> shown = photoBrowser(browser, browser.currentIndex());
    QVariantMap focus { { key("noselect"), false }, { key("focus"), true },
        { key("delay"), kFocusDelaySeconds }, { key("checkBook"), true }, { key("NoteClick"), true },
        { key("nomenu"), true } };
    const QStringList pieces
        = shown ? NotePicturePhoto::addressPieces(shown->photoURL().toString()) : QStringList();
    if (pieces.size() > 3) {
        if (const std::shared_ptr<CvBookNote> note
            = CvModelTool::sharedInstance()->getNoteFromId(pieces.at(3))) {
            focus.insert(key("noteid"), note->noteid());
            focus.insert(key("topicid"), note->topicid());
        }
    }
    fnd::NotificationCenter::defaultCenter().post(
        notif::kOpenBookDigestView, static_cast<const void *>(this), focus);
    qInfo("Did finish modal presentation");
    if (m_photoBrowser.get() == &browser) {
        m_photoBrowser.reset();
        m_photos.clear();
    }
}

// ---- The double-click gate --------------------------------------------------------------------------

void CvUIRidovezuzeController::buildDoubleClick()
{
    m_dtapG = std::make_shared<ui::TapGestureRecognizer>();
    m_dtapG->setNumberOfTapsRequired(2);
    m_dtapG->addTarget(
        [this](ui::GestureRecognizer &g) { handleDTap(static_cast<ui::TapGestureRecognizer &>(g)); });
    m_dtapG->setDelegate(this);
    view()->addGestureRecognizer(m_dtapG);
}

void CvUIRidovezuzeController::setEnableDoubleClickCheck(bool enable)
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kDelayDisableDoubleClickCheck, {});
    if (enable) {
        m_enableDoubleClickCheck = true;
        return;
    }
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kDelayDisableDoubleClickCheck, {},
        kDoubleClickCloseMs, [this] { delayDisableDoubleClickCheck(); });
}

void CvUIRidovezuzeController::delayDisableDoubleClickCheck()
{
    m_enableDoubleClickCheck = false;
}

void CvUIRidovezuzeController::handleDTap(ui::TapGestureRecognizer &recognizer)
{
    if (!m_enableDoubleClickCheck)
        return;
    fnd::NotificationCenter::defaultCenter().post(mindmap::kDoubleClickRidovezuze,
        static_cast<const void *>(this), { { key("pos"), recognizer.locationInView(view()) } });
}
