/*
 * Hands the open notebook to another device and takes one over from it. As sender, the workspace
 * publishes a user activity through the callbacks set in attach(); when a peer opens streams, the
 * web server is started and this device's address is written to it. As receiver,
 * continueUserActivity() first applies position, layout and page to what is already here, then
 * reads the sender's address on the streams' thread. Back on the main thread, streamsArrived()
 * decides whether anything must be fetched, and processHandOffNotebooks() requests it and opens
 * the notebook if it is not open yet.
 */
#include "app/AppHandOff.h"

#include "app/AppDelegate.h"
#include "app/AppNotifications.h"
#include "app/CvWindow.h"
#include "app/LocalizableTranslator.h"
#include "app/NotebookHandOffRoot.h"
#include "app/RovudozevAppDelegate.h"
#include "base/JSONExtended.h"
#include "base/views/GetLocalIPAddress.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/ContinuationStream.h"
#include "platform/services/UserActivity.h"
#include "platform/uikit/View.h"
#include "reader/BookLocation.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

// Both devices must use the same string: outgoing activities carry it, and
// willContinueUserActivityWithType() accepts no other.
const QString AppHandOff::kActivityType = QStringLiteral("Tessaly.Vellorance.NotebookView");

namespace {

const QString kTopicId = QStringLiteral("topicid");
const QString kBookMd5 = QStringLiteral("bookmd5");
const QString kEditingNoteId = QStringLiteral("editingnoteid");

// The sender's positions: JSON with the tagged points and sizes of JSONExtended.
QVariantMap scrollPosFrom(const QVariant &value)
{
    // The value may arrive as bytes or as text; both end up as UTF-8 JSON. What cannot be read as
    // a dictionary gives an empty map, not an error.
    const QByteArray json = value.metaType() == QMetaType::fromType<QByteArray>() ? value.toByteArray()
                                                                                  : value.toString().toUtf8();
    return JSONExtended::dictionaryFromJSONData(json).value_or(QVariantMap());
}

} // namespace

AppHandOff::AppHandOff(AppDelegate &delegate)
    : m_delegate(delegate)
{
}

AppHandOff::~AppHandOff()
{
    // The handlers set on the activity capture this object, and others may still share the
    // activity, so it is ended before the object goes.
    if (m_activity)
        m_activity->invalidate();
}

// ---- Sender ---------------------------------------------------------------------------------------

void AppHandOff::setUserActivity(std::shared_ptr<services::UserActivity> activity)
{
    // The comparison lets the current activity be set again without being invalidated by its own
    // replacement.
    if (m_activity && m_activity != activity)
        m_activity->invalidate();
    m_activity = std::move(activity);
    if (!m_activity)
        return;
    // Stream support and both handlers are in place before becomeCurrent(), so the activity is not
    // offered to other devices half set up.
    m_activity->setSupportsContinuationStreams(true);
    m_activity->setWillSaveHandler([this](services::UserActivity &a) { userActivityWillSave(a); });
    m_activity->setStreamsReceivedHandler(
        [this](services::UserActivity &, std::shared_ptr<services::ContinuationStream> input,
            std::shared_ptr<services::ContinuationStream> output) {
            userActivityDidReceiveStreams(std::move(input), std::move(output));
        });
    m_activity->becomeCurrent();
}

void AppHandOff::startUserActivity(const QVariantMap &userInfo, const QString &title)
{
    // Empty info is the way to stop: the running activity is invalidated and none takes its place.
    if (userInfo.isEmpty()) {
        setUserActivity(nullptr);
        return;
    }
    auto activity = std::make_shared<services::UserActivity>(kActivityType);
    activity->setTitle(title);
    activity->setUserInfo(userInfo);
    setUserActivity(std::move(activity));
}

void AppHandOff::attach(CvUIRidovezuzeController &study)
{
    // The workspace keeps these callbacks, and they hold a bare pointer to this object, so the
    // hand-off has to outlive the workspace's use of them.
    study.setUserActivityStarter(
        [this](const QVariantMap &userInfo, const QString &title) { startUserActivity(userInfo, title); });
    study.setUserActivityRefresher([this] {
        if (!m_activity)
            return;
        m_activity->becomeCurrent();
        // Nothing is copied here. Marking the activity as unsaved leads to userActivityWillSave(),
        // where the workspace writes its present state into it.
        m_activity->setNeedsSave(true);
    });
}

void AppHandOff::userActivityWillSave(services::UserActivity &activity)
{
    RovudozevAppDelegate *touch = m_delegate.rovudozevApp();
    CvUIRidovezuzeController *study = touch ? touch->ridovezuzeController() : nullptr;
    // Without a workspace the activity keeps the info it was started with.
    if (!study)
        return;
    study->updateUserActivityState(activity);
}

void AppHandOff::userActivityDidReceiveStreams(
    std::shared_ptr<services::ContinuationStream>, std::shared_ptr<services::ContinuationStream> output)
{
    RovudozevAppDelegate *touch = m_delegate.rovudozevApp();
    // The server is started before the address is sent, because the peer may connect as soon as it
    // has read it.
    if (NotebookHandOffRoot *root = touch ? touch->notebookHandOff() : nullptr)
        root->startWebServer();
    // The zero byte tells the reader that the address is complete: 11 characters go out as 12
    // bytes. An empty address still sends the zero, and the peer then downloads nothing.
    output->write(GetLocalIPAddress().toUtf8() + QByteArray(1, '\0'));
    output->close();
}

// ---- Receiver -------------------------------------------------------------------------------------

bool AppHandOff::willContinueUserActivityWithType(const QString &type) const
{
    return type == kActivityType;
}

bool AppHandOff::continueUserActivity(const std::shared_ptr<services::UserActivity> &activity)
{
    // A null activity gives an empty map and so leaves at the test for the notebook id, before the
    // activity is used further down.
    const QVariantMap info = activity ? activity->userInfo() : QVariantMap();
    qInfo().noquote() << "UserActivity:"
                      << QJsonDocument(QJsonObject::fromVariantMap(info)).toJson(QJsonDocument::Compact);
    const QString topicid = info.value(kTopicId).toString();
    if (topicid.isEmpty())
        return false;
    RovudozevAppDelegate *touch = m_delegate.rovudozevApp();
    CvUIRidovezuzeController *study = touch ? touch->ridovezuzeController() : nullptr;
    CvUIDetailViewController *pane = touch ? touch->readerController() : nullptr;
    if (study) {
        // The position is stored under the notebook first; a search view already showing that
        // notebook is then told to load it. The order matters, as loading earlier would bring back
        // the old position.
        study->setScrollPosOfTopic(topicid, scrollPosFrom(info.value(QStringLiteral("scrollpos"))));
        if (study->fSearchViewController && study->fSearchViewController->currTopic() == topicid)
            study->fSearchViewController->loadScrollPos();
    }
    applyDisplayMode(info);
    postOpenEditedNote(info);

    const QString bookmd5 = info.value(kBookMd5).toString();
    // The other device sends no column page.
    const BookLocation location { .currpage = info.value(QStringLiteral("currpage")),
        .currpageoff = QVariant(),
        .currpagepercent = info.value(QStringLiteral("currpagepercent")) };
    // Recorded before the notebook is opened below, so the sender's place is already on file when
    // the pane comes to this book.
    if (pane && !bookmd5.isEmpty())
        pane->handoffBookLocationMap().insert(bookmd5, location);
    const auto reader = pane ? pane->fBookViewController() : nullptr;
    // The identity of the loaded book object is preferred; the reader's plain id serves while no
    // book object is set.
    const QString readerBook = !reader ? QString()
        : reader->currBook()           ? reader->currBook()->md5real()
                                       : reader->currentBookMd5();
    // With the same notebook and book already open, moving to the page is enough. An activity that
    // names no book takes the other branch.
    if (reader && reader->currTopicId() == topicid && !bookmd5.isEmpty() && readerBook == bookmd5) {
        // Pages count from 1 in the activity and from 0 in the page layout, so page 12 becomes
        // index 11. The EPUB call takes the number unchanged, together with the percentage.
        const int page = location.currpage.toInt();
        if (reader->isEpub())
            reader->openLinkWithEpubPageNo(page, location.currpagepercent.toDouble());
        else
            reader->layout().setPageAtIndex(page - 1);
    } else {
        // The workspace is left only for a notebook that exists here. For an unknown one the
        // screen stays as it is, and processHandOffNotebooks() repeats the test later.
        if ((!reader || reader->currTopicId() != topicid)
            && CvModelTool::sharedInstance()->getTopicFromId(topicid))
            m_delegate.goRootHome();
        QVariantMap open { { kTopicId, topicid } };
        if (!bookmd5.isEmpty())
            open.insert(kBookMd5, bookmd5);
        fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic, &m_delegate, open);
    }

    const QString title = activity->title();
    const int timeoutMs = m_readTimeoutMs;
    // The stream callback runs on another thread and may outlast this object. It therefore works
    // on copies, the timeout included, and the guarded pointer is tested only after the return to
    // the main thread.
    QPointer<AppHandOff> self(this);
    activity->getContinuationStreams(
        [self, info, title, timeoutMs](std::shared_ptr<services::ContinuationStream> input,
            std::shared_ptr<services::ContinuationStream> output, const QString &error) {
            // The thread the streams arrive on: read the address, then back to the main thread.
            QByteArray bytes;
            if (error.isEmpty() && input) {
                // One deadline covers all reads together: of 5000 ms, a first piece that took 3000
                // leaves 2000 for the rest. Reading also ends at a zero byte or once kAddressBytes
                // have arrived.
                QDeadlineTimer deadline(timeoutMs);
                while (bytes.size() < kAddressBytes && !bytes.contains('\0') && !deadline.hasExpired()) {
                    const QByteArray piece
                        = input->read(kAddressBytes - bytes.size(), int(deadline.remainingTime()));
                    if (piece.isEmpty())
                        break; // the end of the stream, or the time is up
                    bytes += piece;
                }
                input->close();
            } else {
                qWarning("Hand-off: no continuation streams: %s", qPrintable(error));
            }
            // After a failure the bytes are empty and so is the address; streamsArrived() still
            // runs, and downloadRequest() then refuses.
            const QString address = addressFromBytes(bytes);
            fnd::MainThread::async([self, info, title, address] {
                if (self)
                    self->streamsArrived(info, title, address);
            });
            // Let go of the pair last: once the other end sees it closed, the decision is queued.
            if (output)
                output->close();
        });
    // True means the activity was accepted; the address and a possible download are still to come.
    return true;
}

void AppHandOff::applyDisplayMode(const QVariantMap &info)
{
    RovudozevAppDelegate *touch = m_delegate.rovudozevApp();
    CvUIRidovezuzeController *study = touch ? touch->ridovezuzeController() : nullptr;
    const bool localNarrow
        = !study || study->view()->bounds().width() < CvUIRidovezuzeController::kNarrowWidth;
    const bool remoteNarrow = info.value(QStringLiteral("narrowdisplay")).toBool();
    if (!study)
        return;
    // A number that names no layout leaves the workspace as it is.
    const StudyDisplayMode mode
        = studyDisplayModeFromNumber(info.value(QStringLiteral("displaymode")).toInt(), study->displayMode());
    // With both devices narrow or both wide, the sender's layout is taken as it is. A narrow
    // workspace here cannot take over side by side from a wide one, so everything except notebook
    // only becomes document only. A wide workspace facing a narrow sender keeps side by side,
    // which already shows both parts, and otherwise follows the sender.
    if (localNarrow == remoteNarrow)
        study->setDisplayMode(mode);
    else if (localNarrow)
        study->setDisplayMode(mode == StudyDisplayMode::NotebookOnly ? StudyDisplayMode::NotebookOnly
                                                                     : StudyDisplayMode::DocumentOnly);
    else if (study->displayMode() != StudyDisplayMode::SideBySide)
        study->setDisplayMode(mode);
}

void AppHandOff::postOpenEditedNote(const QVariantMap &info)
{
    const QString editing = info.value(kEditingNoteId).toString();
    // A note that is not in the local store is passed over silently. That is why this is called
    // again after the notebook was requested: the note may be known by then.
    if (editing.isEmpty() || !CvModelTool::sharedInstance()->getNoteFromId(editing))
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView, &m_delegate,
        { { QStringLiteral("noteid"), editing }, { kTopicId, info.value(kTopicId).toString() },
            { QStringLiteral("noselect"), false }, { QStringLiteral("focus"), true },
            { QStringLiteral("delay"), 0.8 }, { QStringLiteral("checkBook"), true },
            { QStringLiteral("NoteClick"), true }, { QStringLiteral("nomenu"), true } });
}

QString AppHandOff::addressFromBytes(const QByteArray &bytes)
{
    // Bytes after the first zero are dropped. Without a zero the whole input counts as the
    // address, and downloadRequest() checks its form.
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// Builds the JSON request for the sender, or answers empty bytes when nothing is to be fetched:
// for a shared notebook, for an unusable address, or when note and books are already here.
QByteArray AppHandOff::downloadRequest(const QVariantMap &info, const QString &title, const QString &address)
{
    if (info.value(QStringLiteral("sharetopic")).toBool())
        return {};
    QHostAddress literal;
    // Only a literal IP address passes. setAddress() looks up no names, so a host name is refused
    // as well.
    if (address.isEmpty() || !literal.setAddress(address)) {
        qWarning("Hand-off: the sender's address \"%s\" is no IP address; nothing is downloaded",
            qPrintable(address.left(64)));
        return {};
    }
    CvModelTool *tool = CvModelTool::sharedInstance();
    bool bookMissing = false;
    // One book of the list that is not in the library is enough to ask for a download.
    for (const QVariant &md5 : info.value(QStringLiteral("booklist")).toList())
        bookMissing = bookMissing || !tool->getBookFromMd5(md5.toString());
    const QString noteid = info.value(QStringLiteral("noteid")).toString();
    const auto note = noteid.isEmpty() ? nullptr : tool->getNoteFromId(noteid);
    // A note missing here has an empty hash, which differs from any hash the sender gives, so the
    // notebook is fetched.
    const QString localHash = note ? note->hashOfDataCRCNoDate() : QString();
    const QString remoteHash = info.value(QStringLiteral("notehash")).toString();
    const bool upToDate = localHash == remoteHash; // both absent counts as equal
    if (upToDate && !bookMissing)
        return {};
    QJsonObject message { { QStringLiteral("notebooks"), QJsonArray { info.value(kTopicId).toString() } },
        { QStringLiteral("sharename"), title.isNull() ? QString(QLatin1String("")) : title },
        { QStringLiteral("message"), QStringLiteral("handoff_notebooks") } };
    // Reached with equal hashes only when a book is missing, so the books alone are requested.
    // With differing hashes the key is left out and the whole notebook is asked for, whether or
    // not books are missing.
    if (upToDate)
        message.insert(QStringLiteral("booksonly"), true);
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

void AppHandOff::streamsArrived(const QVariantMap &info, const QString &title, const QString &address)
{
    const QByteArray request = downloadRequest(info, title, address);
    // Nothing to fetch: what continueUserActivity() opened from the local store stays as it is.
    if (request.isEmpty())
        return;
    processHandOffNotebooks({ { QStringLiteral("messageBody"), QString::fromUtf8(request) },
        { QStringLiteral("userInfo"), info }, { QStringLiteral("ipAddress"), address } });
}

void AppHandOff::processHandOffNotebooks(const QVariantMap &handOff)
{
    const QVariantMap info = handOff.value(QStringLiteral("userInfo")).toMap();
    const QString topicid = info.value(kTopicId).toString();
    RovudozevAppDelegate *touch = m_delegate.rovudozevApp();
    if (NotebookHandOffRoot *root = touch ? touch->notebookHandOff() : nullptr) {
        // The peer's address is set before the request is processed, since the request itself does
        // not carry it.
        root->setPeerAddress(handOff.value(QStringLiteral("ipAddress")).toString());
        root->processShareNotebook(handOff.value(QStringLiteral("messageBody")).toString());
    }
    CvUIDetailViewController *pane = touch ? touch->readerController() : nullptr;
    const auto reader = pane ? pane->fBookViewController() : nullptr;
    // Only the notebook is compared, not the book: when the first step already opened it, the
    // reader is not sent away and back again.
    if (!reader || reader->currTopicId() != topicid) {
        if (CvModelTool::sharedInstance()->getTopicFromId(topicid))
            m_delegate.goRootHome();
        QVariantMap open { { kTopicId, topicid } };
        const QString bookmd5 = info.value(kBookMd5).toString();
        if (!bookmd5.isEmpty())
            open.insert(kBookMd5, bookmd5);
        fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic, &m_delegate, open);
    }
    postOpenEditedNote(info);
}

void AppHandOff::didFailToContinueUserActivityWithType(const QString &type, const QString &error)
{
    qWarning("application:didFailToContinueUserActivityWithType:error: %s %s", qPrintable(type),
        qPrintable(error));
    CvWindow *window = m_delegate.window();
    // The message is posted even without a window; its frame is then an empty rectangle.
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, &m_delegate,
        { { QStringLiteral("message"),
              QCoreApplication::translate(LocalizableTranslator::kContext, "Hand off failed") },
            { QStringLiteral("duration"), kFailedMessageSeconds },
            { QStringLiteral("frame"), window ? window->bounds() : QRectF() } });
}
