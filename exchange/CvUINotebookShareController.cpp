/*
 * Runs the pane that finds nearby peers, connects to one and sends it notebooks. shareModeChanged
 * switches between two layouts: the radar with the peer list while unconnected, and the break
 * prompt with the host's notebook chooser while connected. Connection and service notifications
 * reach it through a short delay, viewDidAppear calls it directly. The chooser's selection arrives
 * by notification in m_selTopics, which decides with the connection whether sending is enabled and
 * what shareNotebook sends.
 */
#include "exchange/CvUINotebookShareController.h"

#include "base/CallTrace.h"
#include "base/Localized.h"
#include "base/views/PopoverNotifications.h"
#include "exchange/BonjourPicker.h"
#include "exchange/NotebookShareHost.h"
#include "exchange/SharingConnection.h"
#include "exchange/SharingFrames.h"
#include "exchange/SharingNotifications.h"
#include "library/CvUITopicSelectController.h"
#include "library/LibraryNotifications.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Record.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPainter>
#include <QUuid>
#include <QtMath>

namespace {

constexpr qreal kRadarSide = 46;
constexpr int kRadarFrames = 12;
const QColor kPeerColor(0, 122, 255);

// The radar's frames: a ring with a beam sweeping once round it.
QList<ui::Image> radarFrames()
{
    QList<ui::Image> frames;
    // Drawn at twice the size and handed over with scale 2: 92 pixels make 46 points.
    const int side = int(kRadarSide) * 2;
    for (int i = 0; i < kRadarFrames; ++i) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The margin of 4 pixels keeps the 3 pixel pen and its smoothed edge inside the image.
        const QRectF ring(4, 4, side - 8, side - 8);
        painter.setPen(QPen(QColor(120, 170, 120), 3));
        painter.setBrush(QColor(225, 240, 225));
        painter.drawEllipse(ring);
        painter.drawEllipse(ring.adjusted(side / 5.0, side / 5.0, -side / 5.0, -side / 5.0));
        // Turns the beam 30 degrees per frame. Gradient angles run counter-clockwise, so the minus
        // sign makes it sweep clockwise; a frame 12 would equal frame 0, so the loop closes
        // without a jump.
        QConicalGradient beam(ring.center(), -360.0 * i / kRadarFrames);
        beam.setColorAt(0, QColor(60, 150, 60, 200));
        // The beam fades out over a quarter turn, and the rest of the circle keeps this last,
        // fully transparent colour.
        beam.setColorAt(0.25, QColor(60, 150, 60, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(beam);
        painter.drawEllipse(ring);
        painter.end();
        frames.append(ui::Image(image, 2));
    }
    return frames;
}

// A book without a folder is named by its file alone; with the folder a and the file b.pdf the
// result is a/b.pdf.
QString bookFilePath(const CvBook &book)
{
    return book.path().isEmpty() ? book.file() : book.path() + QLatin1Char('/') + book.file();
}

} // namespace

CvUINotebookShareController::CvUINotebookShareController()
{
    // The launch's order of panes is read from the trace.
    CallTrace::record(QStringLiteral("CvUINotebookShareController::init"));
}

CvUINotebookShareController::~CvUINotebookShareController()
{
    // Delayed calls and observers hold this in their closures, so both must be gone before the
    // object is.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    for (quint64 id : std::as_const(m_observers))
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
}

void CvUINotebookShareController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, kWidth, 220));
    m_netBrowse = std::make_shared<ui::View>(QRectF(0, kListTop, kWidth, 164));
    m_netBrowse->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    root->addSubview(m_netBrowse);
    // The prompt and the break button share the strip above the list with the radar, which works
    // because shareModeChanged hides one side or the other. The prompt ends at 312 and the button
    // starts at 320.
    m_breakPrompt = std::make_shared<ui::Label>(QRectF(0, 0, 312, 50));
    m_breakPrompt->setBackgroundColor(Qt::transparent);
    m_breakPrompt->setFont(ui::Font::systemFont(12));
    m_breakPrompt->setTextAlignment(ui::TextAlignment::Center);
    m_breakPrompt->setNumberOfLines(0);
    m_breakPrompt->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    root->addSubview(m_breakPrompt);
    m_breakBtn = ui::Button::buttonWithType(ui::Button::ButtonType::System);
    m_breakBtn->setFrame(QRectF(320, 4, 180, 37));
    m_breakBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    m_breakBtn->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    m_breakBtn->addTarget(
        [this](ui::Control &, ui::Event *) { breakConnection(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_breakBtn);
    m_gifView = std::make_shared<ui::ImageView>(QRectF(226, 5, kRadarSide, kRadarSide));
    m_gifView->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleBottomMargin);
    root->addSubview(m_gifView);
    setView(root);
}

void CvUINotebookShareController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // Both connection notifications take the delayed path, so an opening followed at once by a
    // closing leads to one layout change that reads the final state.
    const auto later = [this](const fnd::Notification &) { scheduleModeChange(); };
    m_observers << center.addObserver(
        static_cast<const void *>(this), notif::kBonjourConnectionOpen, nullptr, later);
    m_observers << center.addObserver(
        static_cast<const void *>(this), notif::kBonjourConnectionClose, nullptr, later);
    m_observers << center.addObserver(static_cast<const void *>(this), notif::kBonjourServicesUpdate, nullptr,
        [this](const fnd::Notification &n) {
            // The notification carries the complete list, so it replaces the old one. The rows are
            // rebuilt at once, while the list's height follows with the delayed layout.
            m_services = n.value(QStringLiteral("services")).toList();
            reloadPeers();
            scheduleModeChange();
        });
    m_observers << center.addObserver(static_cast<const void *>(this), notif::kUpdateShelfEditSelection,
        nullptr, [this](const fnd::Notification &n) {
            // The selection is also sent as a whole. Entries that hold no record are skipped, and
            // an empty result disables sending.
            m_selTopics.clear();
            for (const QVariant &value : n.value(QStringLiteral("selection")).toList()) {
                const auto record = value.value<store::RecordPtr>();
                if (record)
                    m_selTopics << record->value(attr::kTopicid).toString();
            }
            setSendEnabled(!m_selTopics.isEmpty());
        });
    m_breakBtn->setTitle(localized("BreakButton"), ui::ControlStateNormal);
    m_gifView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_gifView->setClipsToBounds(true);
    m_gifView->layer()->setCornerRadius(kRadarSide / 2);
    m_gifView->setAnimationImages(radarFrames());
    // Twelve frames in 1.2 seconds show each one for a tenth of a second.
    m_gifView->setAnimationDuration(1.2);
    m_gifView->startAnimating();
    // Peers found before this view was loaded were announced when nothing here was listening, so
    // they are fetched from the picker once.
    if (m_sharing && m_sharing->picker()) {
        for (const services::BonjourService &service : m_sharing->picker()->services())
            m_services.append(BonjourPicker::serviceInfo(service));
    }
    reloadPeers();
}

void CvUINotebookShareController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    // Called again on appearing because the chooser is put in only when the view has a window,
    // which earlier calls may not have found.
    shareModeChanged();
}

void CvUINotebookShareController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    CvUITopicSelectController *chooser = m_host ? m_host->notebookChooser() : nullptr;
    // The chooser belongs to the host and may have been moved to another view meanwhile; it is
    // taken out only while it still sits in this one.
    if (chooser && chooser->isViewLoaded() && chooser->view()->superview() == view())
        chooser->view()->removeFromSuperview();
}

void CvUINotebookShareController::scheduleModeChange()
{
    // Cancelling the pending call first restarts the delay, so a burst of notifications ends in a
    // single shareModeChanged after the last of them.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "shareModeChanged", {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "shareModeChanged", {}, kLayoutDelayMs,
        [this] { shareModeChanged(); });
}

// Rebuilds the list from m_services. It returns early before loadView has made the list;
// viewDidLoad calls it once the view exists.
void CvUINotebookShareController::reloadPeers()
{
    if (!m_netBrowse)
        return;
    for (const auto &row : std::as_const(m_rows))
        row->removeFromSuperview();
    m_rows.clear();
    if (m_services.isEmpty()) {
        // With no peers, one grey row without an action shows the prompt. It is kept in m_rows
        // too, so the next rebuild removes it, and peerRows then returns this row.
        auto row = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        row->setFrame(QRectF(0, 0, m_netBrowse->bounds().width(), kPromptRowHeight));
        row->setTitle(localized("ConnectPrompt"), ui::ControlStateNormal);
        row->titleLabel()->setFont(ui::Font::systemFont(16));
        row->titleLabel()->setNumberOfLines(0);
        row->setTitleColor(Qt::gray, ui::ControlStateNormal);
        row->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        m_netBrowse->addSubview(row);
        m_rows.append(row);
        return;
    }
    qreal y = 0;
    for (const QVariant &service : std::as_const(m_services)) {
        auto row = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        row->setFrame(QRectF(0, y, m_netBrowse->bounds().width(), kPeerRowHeight));
        row->setTitle(localized("ConnectPrefix") + service.toMap().value(QStringLiteral("name")).toString(),
            ui::ControlStateNormal);
        row->titleLabel()->setFont(ui::Font::boldSystemFont(16));
        row->titleLabel()->setNumberOfLines(0);
        row->setTitleColor(kPeerColor, ui::ControlStateNormal);
        row->setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Left);
        row->setContentEdgeInsets({ 0, 15, 0, 15 });
        row->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        row->addTarget(
            [this, service](ui::Control &, ui::Event *) {
                fnd::NotificationCenter::defaultCenter().post(notif::kConnectToBonjourService,
                    static_cast<const void *>(this), { { QStringLiteral("service"), service } });
            },
            ui::ControlEventTouchUpInside);
        m_netBrowse->addSubview(row);
        m_rows.append(row);
        y += kPeerRowHeight;
    }
}

QList<ui::Button *> CvUINotebookShareController::peerRows() const
{
    QList<ui::Button *> rows;
    for (const auto &row : m_rows)
        rows.append(row.get());
    return rows;
}

void CvUINotebookShareController::shareModeChanged()
{
    if (!isViewLoaded())
        return;
    const bool connected = m_sharing && m_sharing->bonjourConnected();
    CvUITopicSelectController *chooser = m_host ? m_host->notebookChooser() : nullptr;
    // Without a window the labels and the list are still switched, but the chooser is neither
    // moved in nor taken out.
    const bool inWindow = view()->window() != nullptr;
    m_breakBtn->setHidden(!connected);
    m_breakPrompt->setHidden(!connected);
    m_netBrowse->setHidden(connected);
    m_gifView->setHidden(connected);
    if (connected) {
        m_breakPrompt->setText(
            localized("BreakPrompt").replace(QLatin1String("%@"), m_sharing->friendBonjourName()));
        setSendEnabled(true);
        if (inWindow && chooser) {
            // A chooser can only have come from m_host, so the host needs no check of its own
            // here.
            chooser->setCurrentTopic(m_host->openTopicId());
            loadTopics();
            const QRectF list = m_netBrowse->frame();
            // The chooser takes the place of the hidden peer list and fills the view from the
            // list's top to the bottom: with a top of 56 and a view 400 high it gets 344.
            chooser->view()->setFrame(
                QRectF(list.x(), list.y(), list.width(), view()->bounds().height() - list.y()));
            view()->addSubview(chooser->sharedView());
            // The selection is updated after a delay, when the table has had time to lay out. The
            // section count is asked first, so section 0 is not queried in an empty table.
            fnd::DelayedCalls::perform(
                static_cast<const void *>(this), "delayInitTopicSelect", {}, kLayoutDelayMs, [chooser] {
                    if (chooser->tableView() && chooser->tableView()->numberOfSections() > 0
                        && chooser->tableView()->numberOfRowsInSection(0) > 0)
                        chooser->updateSelection();
                });
        }
        return;
    }
    const QRectF list = m_netBrowse->frame();
    // The list is as high as its rows: three peers need three peer rows, none needs the one prompt
    // row.
    const qreal height = m_services.isEmpty() ? kPromptRowHeight : kPeerRowHeight * m_services.size();
    m_netBrowse->setFrame(QRectF(list.x(), list.y(), list.width(), height));
    setSendEnabled(false);
    if (inWindow && chooser && chooser->isViewLoaded() && chooser->view()->superview() == view())
        chooser->view()->removeFromSuperview();
}

void CvUINotebookShareController::loadTopics()
{
    CvUITopicSelectController *chooser = m_host ? m_host->notebookChooser() : nullptr;
    if (!chooser)
        return;
    // Saving comes before the chooser loads its list, so the list is read after pending edits were
    // committed.
    EditCommit::save();
    chooser->setCurrentTopic(m_topicid);
    // The chooser is shared, so search text, notes and import URL set by another use are cleared
    // before the list is loaded.
    chooser->setSearchText(QString());
    chooser->setNotes({});
    chooser->setImportURL(QString());
    chooser->loadTopics(QString());
    chooser->setEditing(true);
}

// Changes no view itself; the layout follows when shareModeChanged next reads the connection.
void CvUINotebookShareController::breakConnection()
{
    if (m_sharing)
        m_sharing->setupForNewGame();
}

void CvUINotebookShareController::setSendEnabled(bool enabled)
{
    // A wish to enable counts only while connected, so picking notebooks without a peer leaves the
    // buttons off. The result is stored for sendEnabled and set on the right bar buttons.
    m_sendEnabled = enabled && m_sharing && m_sharing->bonjourConnected();
    for (const auto &item : navigationItem()->rightBarButtonItems())
        item->setEnabled(m_sendEnabled);
}

bool CvUINotebookShareController::sendEnabled() const
{
    return m_sendEnabled;
}

void CvUINotebookShareController::shareNotebook()
{
    // Connecting enables sending without looking at the selection, so it can still be empty here.
    if (m_selTopics.isEmpty() || !m_sharing)
        return;
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    const double version = SharingFrames::versionNumber(m_sharing->bonjourVersion());
    // Peers below version 2.1 take one notebook at a time. The alert needs a window, but the
    // return applies either way, so nothing is sent and the selection stays for the user to
    // reduce.
    if (version < 2.1 && m_selTopics.size() > 1) {
        if (view()->window()) {
            auto alert = ui::AlertController::alertControllerWithTitle(
                QString(), localized("Multiple notebooks transfer"));
            alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
            alert->showInWindow(view()->window());
        }
        return;
    }
    if (version < 2.1) {
        CvModelTool *tool = CvModelTool::sharedInstance();
        const std::shared_ptr<CvTopic> topic = tool ? tool->getTopicFromId(m_topicid) : nullptr;
        if (!topic)
            return;
        QJsonArray bookfiles;
        // The notebook's own book comes first, then those of booklist: own book a and list b|c
        // give a, b, c. An empty own book stays in the list and is skipped in the loop.
        QStringList identities { topic->localbookmd5() };
        identities += topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const QString &identity : std::as_const(identities)) {
            const std::shared_ptr<CvBook> book
                = identity.isEmpty() ? nullptr : tool->getBookFromMd5(identity);
            const QString path = book ? CvModelTool::libraryFilePath(bookFilePath(*book)) : QString();
            // A book that is unknown or whose file cannot be read is left out, and the notebook
            // still goes without it.
            if (path.isEmpty() || !QFileInfo(path).isReadable())
                continue;
            bookfiles.append(
                QJsonObject { { QStringLiteral("md5"), book->md5real() }, { QStringLiteral("file"), path },
                    { QStringLiteral("size"), double(QFileInfo(path).size()) } });
        }
        // The id names the package file, is the key it is offered under and goes to the peer as
        // share_guid, so the three must stay the same text.
        const QString shareId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString package
            = m_sharing->site().privateFolder() + QLatin1Char('/') + shareId + QStringLiteral(".vellorances");
        QFile::remove(package);
        // A failed export ends here, before anything is offered or announced.
        if (!tool->exportNotebook(m_topicid, package, false))
            return;
        // Offered before the notification below, so the package is already available when the peer
        // hears of it.
        m_sharing->site().offerPackage(shareId, package);
        QVariantMap info { { QStringLiteral("bookfiles"), bookfiles.toVariantList() },
            { QStringLiteral("sharename"), topic->title() }, { QStringLiteral("share_guid"), shareId },
            { QStringLiteral("share_filesize"), QFileInfo(package).size() },
            { QStringLiteral("currentversion"), m_host ? m_host->modelVersion() : QString() },
            { QStringLiteral("ischina"), topic->value(attr::kIschina).toBool() } };
        // The book key and the author are added only when they have a value, so the receiver finds
        // no entry rather than an empty one.
        if (!topic->localbookmd5().isEmpty())
            info.insert(QStringLiteral("bookmd5"), topic->localbookmd5());
        const QString author = topic->value(attr::kAuthor).toString();
        if (!author.isEmpty())
            info.insert(QStringLiteral("username"), author);
        center.post(notif::kShareNotebookWithBonjour, self, info);
    } else {
        // Newer peers get the ids of the selected notebooks, one or several, and no package is
        // made here. The name shown is built from the count, so three notebooks replace %d with 3.
        center.post(notif::kShareNotebooksWithBonjour, self,
            { { QStringLiteral("notebooks"), m_selTopics },
                { QStringLiteral("sharename"),
                    localized("Sending %d notebooks")
                        .replace(QLatin1String("%d"), QString::number(m_selTopics.size())) } });
    }
    // Reached only after one of the two share notifications was posted; the early returns above
    // leave the pane open.
    center.post(notif::kDismissSummary, self);
    center.post(notif::kClearNotebookShare, self);
    center.post(notif::kStopWaitHUD, self);
}
