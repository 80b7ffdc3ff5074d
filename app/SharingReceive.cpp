/*
 * Takes notebooks and their books from a nearby device over HTTP, once the user has agreed to its
 * announcement. An announcement leads through a question to a run, which is a queue of steps in
 * m_steps; next() takes them one at a time, and the run ends in finishRun(). Most steps go through
 * download(), which stores the answer in a temporary file and hands it to a callback that checks
 * it, imports it, deletes it and calls next(). m_busy is held from the question to the end of the
 * run, so a second announcement meanwhile is dropped. m_alive is shared with the callbacks, which
 * stop when the receiver is gone.
 */
#include "app/SharingReceive.h"

#include "app/AppDelegate.h"
#include "app/SharingReceiveHost.h"
#include "base/BookIdentity.h"
#include "base/Localized.h"
#include "base/views/JCDHTTPConnection.h"
#include "exchange/NotebookPackageOpening.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

Q_LOGGING_CATEGORY(lcReceive, "vellorance.app.receive", QtInfoMsg)

namespace {

const QString kTopicKey = QStringLiteral("topicid");

// Accepts exactly 32 or 64 lower-case hex digits; upper case is refused. Callers put the text into
// a request path, so nothing else may pass.
bool isIdentity(const QString &text)
{
    static const QRegularExpression kIdentity(QStringLiteral("^(?:[0-9a-f]{32}|[0-9a-f]{64})$"));
    return kIdentity.match(text).hasMatch();
}

// The last component of a name a peer sent, or empty for one that names no file.
QString lastComponent(const QString &name)
{
    QString last = name;
    // Backslashes count as separators too, so "C:\x\a.pdf" gives "a.pdf" on every platform, while
    // "books/" and ".." give an empty name.
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    last = last.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
    return last;
}

// The file name of a Content-Disposition value ("filename*=UTF-8''..." before "filename=").
QString dispositionName(const QByteArray &value)
{
    // The starred form is percent-encoded UTF-8 and wins when both are present: with
    // filename="a.pdf"; filename*=UTF-8''%C3%A9.pdf the result is "é.pdf". The plain pattern can't
    // match the starred form, because it wants "=" right after the word and optional spaces.
    static const QRegularExpression kStar(
        QStringLiteral("filename\\*\\s*=\\s*UTF-8''([^;]+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kPlain(
        QStringLiteral("filename\\s*=\\s*\"?([^\";]*)\"?"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(value);
    const QRegularExpressionMatch star = kStar.match(text);
    if (star.hasMatch())
        return QUrl::fromPercentEncoding(star.captured(1).trimmed().toLatin1());
    const QRegularExpressionMatch plain = kPlain.match(text);
    return plain.hasMatch() ? plain.captured(1) : QString();
}

// True only when the library has a record for the identity and its file is on disk. A record whose
// file has gone gives false, so the book is fetched again.
bool hasBookWithFile(const QString &identity)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvBook> book = tool ? tool->getBookFromMd5(identity) : nullptr;
    if (!book)
        return false;
    // A book without a folder must not get a leading slash, hence the two cases.
    const QString relative
        = book->path().isEmpty() ? book->file() : book->path() + QLatin1Char('/') + book->file();
    const QString path = CvModelTool::libraryFilePath(relative);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void post(const QString &name, const QVariantMap &info)
{
    fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

} // namespace

SharingReceive::SharingReceive(SharingReceiveHost &host, int pullPort)
    : m_host(host)
    , m_pullPort(pullPort)
    , m_folder(QDir::tempPath() + QStringLiteral("/vellorance-receive-XXXXXX"))
    , m_alive(std::make_shared<bool>(true))
{
}

// The flag goes down first, so callbacks still held elsewhere return before they touch this
// object. The delayed calls capture a bare this without testing the flag, so they have to be
// cancelled here.
SharingReceive::~SharingReceive()
{
    *m_alive = false;
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_load.reset();
}

void SharingReceive::processShareNotebook(const QString &messageBody)
{
    const QJsonObject message = QJsonDocument::fromJson(messageBody.toUtf8()).object();
    const QString name = message.value(QStringLiteral("message")).toString();
    if (name == QLatin1String("share_notebooks") || name == QLatin1String("handoff_notebooks")
        || name == QLatin1String("share_notebook")) {
        // Only announcements are held back by a running receive; an error message from the peer is
        // shown at any time.
        if (m_busy) {
            qCInfo(lcReceive) << "An announcement came while another receive runs; dropped";
            return;
        }
        askToReceive(message);
    } else if (name == QLatin1String("share_notebook_err")) {
        post(notif::kShowHUD,
            { { QStringLiteral("message"), message.value(QStringLiteral("error")).toString() },
                { QStringLiteral("duration"), 2.0 } });
    }
}

// Sets m_busy before asking, so each way out has to either start a run or clear it again. The
// answers are button indexes: in the first question 0 accepts and any other value declines.
void SharingReceive::askToReceive(const QJsonObject &message)
{
    m_busy = true;
    const bool single
        = message.value(QStringLiteral("message")).toString() == QLatin1String("share_notebook");
    const QString text
        = localized("ShareAcceptMsg")
              .replace(QLatin1String("%@"), message.value(QStringLiteral("sharename")).toString());
    const QStringList buttons = single ? QStringList { localized("OKButton"), localized("CancelButton") }
                                       : QStringList { localized("YesButton"), localized("NoButton") };
    // The answer may come after this object is destroyed, so the callback keeps its own share of
    // the flag and tests that before using this.
    const std::shared_ptr<bool> alive = m_alive;
    m_host.ask(localized("ShareAcceptTitle"), text, buttons, [this, alive, message, single](int index) {
        if (!*alive)
            return;
        if (index != 0) {
            m_busy = false;
            return;
        }
        if (single) {
            fnd::DelayedCalls::perform(static_cast<const void *>(this), "shareWithInfo", {}, kSingleDelayMs,
                [this, message] { shareWithInfo(message); });
            return;
        }
        const QStringList topicIds = message.value(QStringLiteral("notebooks")).toVariant().toStringList();
        const bool booksOnly = message.value(QStringLiteral("booksonly")).toBool();
        CvModelTool *tool = CvModelTool::sharedInstance();
        // One notebook already in the library is enough to ask about replacing, and the answer
        // then holds for all of them.
        bool present = false;
        for (const QString &id : topicIds)
            present = present || (tool && tool->getTopicFromId(id));
        const auto start = [this, topicIds, booksOnly](bool merge) {
            fnd::DelayedCalls::perform(static_cast<const void *>(this), "processSharingNotebooks", {},
                kAcceptDelayMs,
                [this, topicIds, merge, booksOnly] { processSharingNotebooks(topicIds, merge, booksOnly); });
        };
        // Nothing would be overwritten when no announced notebook is here or when only books are
        // wanted, so the second question is skipped.
        if (!present || booksOnly) {
            start(false);
            return;
        }
        m_host.ask(localized("ReplaceWarningTitle"), localized("ReplaceWarning"),
            { localized("ReplaceButton"), localized("Merge"), localized("CancelButton") },
            [this, alive, start](int answer) {
                if (!*alive)
                    return;
                // Index 0 is Replace and 1 is Merge, so answer == 1 is the merge flag. Any other
                // answer gives up the run and frees m_busy.
                if (answer == 0 || answer == 1)
                    start(answer == 1);
                else
                    m_busy = false;
            });
    });
}

// ---- Several notebooks ---------------------------------------------------------------------------

void SharingReceive::processSharingNotebooks(const QStringList &topicIds, bool merge, bool booksOnly)
{
    // State of an earlier run is dropped here, above all m_fetched, which would otherwise keep
    // books from being asked for again.
    m_steps.clear();
    m_fetched.clear();
    m_lastError.clear();
    for (int i = 0; i < topicIds.size(); ++i) {
        const int number = i + 1;
        const QString topicId = topicIds[i];
        if (booksOnly) {
            // No package is pulled here; the book list comes from the notebook already in the
            // library. The books must be queued before next(), which would otherwise go on to the
            // next notebook.
            m_steps.push_back([this, number, topicId] {
                post(notif::kRefreshAfterDBChange, { { kTopicKey, topicId } });
                queueBooksOf(number, topicId);
                next();
            });
        } else {
            m_steps.push_back([this, number, topicId, merge] { receiveNotebook(number, topicId, merge); });
        }
    }
    // With an empty list there are no steps, and next() goes straight to finishRun(), which clears
    // m_busy.
    next();
}

void SharingReceive::receiveNotebook(int number, const QString &topicId, bool merge)
{
    const QString label
        = localized("Downloading notebook #%d").replace(QLatin1String("%d"), QString::number(number));
    download(QStringLiteral("/notebooks/") + QString::fromLatin1(QUrl::toPercentEncoding(topicId)), label,
        [this, number, topicId, merge](const Download &d) { takeNotebook(number, topicId, merge, d); });
}

void SharingReceive::takeNotebook(int number, const QString &topicId, bool merge, const Download &d)
{
    std::shared_ptr<CvTopic> topic;
    if (!d.failed && d.status < 400) {
        // The id inside the package must be the one asked for, so that an answer holding another
        // notebook can't replace or merge into something the user did not agree to.
        const QString held = NotebookPackageOpening::packageTopicId(d.file);
        if (held != topicId) {
            qCWarning(lcReceive) << "The package asked for as" << topicId << "holds" << held
                                 << "; not imported";
        } else if (CvModelTool *tool = CvModelTool::sharedInstance()) {
            topic = tool->importNotebookFromStorePath(d.file, merge);
            if (topic) {
                tool->setTopicDirty(topicId);
                EditCommit::save();
            }
        }
    }
    remember(d);
    QFile::remove(d.file);
    // A notebook that could not be taken does not end the run: views are refreshed without a topic
    // id, no books are queued for it, and the next step follows.
    if (!topic) {
        post(notif::kRefreshAfterDBChange, {});
        next();
        return;
    }
    post(notif::kRefreshAfterDBChange, { { kTopicKey, topicId } });
    queueBooksOf(number, topicId);
    next();
}

// Puts one step per book at the front of the queue. The notebook's own book comes first, then the
// "|"-separated list without repeats: own book B and list "A|B||A" give B, A.
void SharingReceive::queueBooksOf(int number, const QString &topicId)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic = tool ? tool->getTopicFromId(topicId) : nullptr;
    if (!topic)
        return;
    QStringList identities;
    if (!topic->localbookmd5().isEmpty())
        identities << topic->localbookmd5();
    for (const QString &entry : topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts))
        identities << entry;
    // Keeps the first of each repeated identity, so the own book stays in front.
    identities.removeDuplicates();
    // Pulled ahead of the next notebook, in the notebook's order.
    for (auto it = identities.crbegin(); it != identities.crend(); ++it) {
        // Walking backwards makes up for push_front: for B, A it pushes A and then B, and the
        // queue reads B, A, next notebook.
        const QString identity = *it;
        m_steps.push_front([this, number, topicId, identity] { receiveBook(number, topicId, identity); });
    }
}

void SharingReceive::receiveBook(int number, const QString &topicId, const QString &identity)
{
    // A book already asked for in this run or present with its file needs no download. The step
    // still has to call next(), or the run would stall.
    if (!isIdentity(identity) || m_fetched.contains(identity) || hasBookWithFile(identity)
        || m_host.peerAddress().isNull()) {
        next();
        return;
    }
    // Marked before the download, so a book shared by several notebooks is tried once per run,
    // even when that try fails.
    m_fetched << identity;
    const QString label = localized("Downloading books of notebook #%d")
                              .replace(QLatin1String("%d"), QString::number(number));
    download(QStringLiteral("/bookmd5s/") + identity, label, [this, identity, topicId](const Download &d) {
        if (!d.failed && d.status < 400)
            keepBook(d, identity, topicId);
        remember(d);
        QFile::remove(d.file);
        next();
    });
}

// ---- One package (peers before 2.1) --------------------------------------------------------------

void SharingReceive::shareWithInfo(const QJsonObject &info)
{
    qCInfo(lcReceive).noquote() << "info:" << QJsonDocument(info).toJson(QJsonDocument::Compact);
    // A package from a different model version is not even downloaded. No step is queued yet, so
    // clearing m_busy is enough to end the run.
    if (info.value(QStringLiteral("currentversion")).toString() != AppDelegate::currentModelName()) {
        m_busy = false;
        return;
    }
    m_lastError.clear();
    m_fetched.clear();
    // The peer's file name is built from the share name and its guid: "Bio" and "42" give
    // "Bio_42.vellorances".
    const QString name = info.value(QStringLiteral("sharename")).toString() + QLatin1Char('_')
        + info.value(QStringLiteral("share_guid")).toString() + QStringLiteral(".vellorances");
    download(QStringLiteral("/topics/") + QString::fromLatin1(QUrl::toPercentEncoding(name)),
        localized("Downloading notebook #%d").replace(QLatin1String("%d"), QStringLiteral("1")),
        [this, info](const Download &d) { takeSinglePackage(info, d); });
}

void SharingReceive::takeSinglePackage(const QJsonObject &info, const Download &d)
{
    remember(d);
    const qint64 announced = qint64(info.value(QStringLiteral("share_filesize")).toDouble());
    // Size is checked against the announced one to catch a cut-off transfer. A missing
    // share_filesize reads as 0, which any file would satisfy, so an empty file is ruled out
    // separately.
    const bool whole = !d.failed && d.status < 400 && QFileInfo(d.file).size() > 0
        && QFileInfo(d.file).size() >= announced && !NotebookPackageOpening::packageTopicId(d.file).isEmpty();
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!whole || !tool) {
        QFile::remove(d.file);
        finishRun();
        return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const QString file = d.file;
    // This import reports through a callback, so the file must stay until then. It is deleted
    // before the flag test, so that it goes even when the receiver no longer exists.
    tool->importNotebookFromStorePath(file, [this, alive, info, file](std::shared_ptr<CvTopic> topic) {
        QFile::remove(file);
        if (!*alive)
            return;
        if (!topic) {
            finishRun();
            return;
        }
        CvModelTool::sharedInstance()->setTopicDirty(topic->topicid());
        EditCommit::save();
        processBookAndNotebook(info, topic->topicid());
    });
}

void SharingReceive::processBookAndNotebook(const QJsonObject &info, const QString &topicId)
{
    post(notif::kRefreshAfterDBChange, { { kTopicKey, topicId } });
    auto copied = std::make_shared<int>(0);
    for (const QJsonValue &value : info.value(QStringLiteral("bookfiles")).toArray()) {
        const QJsonObject entry = value.toObject();
        m_steps.push_back([this, topicId, entry, copied] { receiveBookFile(topicId, entry, copied); });
    }
    // Queued after the books, so the peer is told and the notebook opened only once each book has
    // been tried, whether or not it arrived.
    m_steps.push_back([this, topicId] {
        m_host.sendUserMsg(QStringLiteral("share_notebook_succeeded"));
        CvModelTool *tool = CvModelTool::sharedInstance();
        const std::shared_ptr<CvTopic> topic = tool ? tool->getTopicFromId(topicId) : nullptr;
        post(notif::kChangeCurrentTopic,
            { { kTopicKey, topicId },
                { QStringLiteral("bookmd5"), topic ? topic->localbookmd5() : QString() } });
        next();
    });
    next();
}

void SharingReceive::receiveBookFile(
    const QString &topicId, const QJsonObject &entry, const std::shared_ptr<int> &copied)
{
    const QString identity = entry.value(QStringLiteral("md5")).toString();
    const QString name = lastComponent(entry.value(QStringLiteral("file")).toString());
    if (!isIdentity(identity) || name.isEmpty() || m_fetched.contains(identity) || hasBookWithFile(identity)
        || m_host.peerAddress().isNull()) {
        next();
        return;
    }
    m_fetched << identity;
    const qint64 size = qint64(entry.value(QStringLiteral("size")).toDouble());
    download(QStringLiteral("/books/") + QString::fromLatin1(QUrl::toPercentEncoding(name)),
        localized("Downloading books of notebook #%d").replace(QLatin1String("%d"), QStringLiteral("1")),
        [this, identity, topicId, name, size, copied](Download d) {
            // The announced name replaces whatever the response header suggested, since keepBook()
            // reads its name from suggestedName.
            d.suggestedName = name;
            // keepBook() stands last because it moves the file away; the size has to be read
            // before that.
            if (!d.failed && d.status < 400 && QFileInfo(d.file).size() >= size
                && keepBook(d, identity, topicId))
                ++*copied;
            remember(d);
            QFile::remove(d.file);
            next();
        });
}

// ---- Downloads -----------------------------------------------------------------------------------

void SharingReceive::download(
    const QString &path, const QString &label, std::function<void(const Download &)> done)
{
    // Calls done with the outcome, either before returning (when there is no peer or no place to
    // store) or later from the connection. The caller's done owns the file and must delete it. An
    // HTTP error status is not marked as failed, so callers test both failed and status.
    Download result;
    const QHostAddress peer = m_host.peerAddress();
    QTemporaryFile target(m_folder.path() + QStringLiteral("/pull-XXXXXX"));
    // QTemporaryFile only reserves a unique name here; without this the file would vanish when
    // this function returns, before the connection has written to it.
    target.setAutoRemove(false);
    if (peer.isNull() || !m_folder.isValid() || !target.open()) {
        result.failed = true;
        result.error = peer.isNull() ? localized("The nearby device is no longer connected")
                                     : localized("The download could not be stored");
        done(result);
        return;
    }
    result.file = target.fileName();
    target.close();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(peer.toString());
    url.setPort(m_pullPort);
    // Callers have percent-encoded the path already. StrictMode takes it as encoded, so a "%2F"
    // inside a name stays part of that name and is not encoded twice.
    url.setPath(path, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    m_load = JCDHTTPConnection::initWithRequest(request);
    m_load->setFileSink(result.file);
    m_host.showProgress(label, 0, -1);
    const std::shared_ptr<bool> alive = m_alive;
    const auto finish = [this, alive, done, label](Download d) {
        if (!*alive)
            return;
        m_host.hideProgress();
        // Released before done runs, because done often leads to the next download, which stores
        // its own connection in m_load; a later reset would drop that one.
        m_load.reset();
        done(d);
    };
    const bool started = m_load->executeRequestOnSuccess(
        [finish, result](const HTTPURLResponse &response, const QByteArray &) {
            Download d = result;
            d.status = response.statusCode;
            for (const auto &header : response.headers) {
                if (header.first.compare("Content-Disposition", Qt::CaseInsensitive) == 0)
                    d.suggestedName = dispositionName(header.second);
            }
            finish(d);
        },
        [finish, result](const std::optional<HTTPURLResponse> &, const QByteArray &, const URLError &error) {
            Download d = result;
            d.failed = true;
            d.error = error.message;
            finish(d);
        },
        [this, alive, label](qint64, qint64 total, qint64 expected) {
            if (*alive)
                m_host.showProgress(label, total, expected);
        },
        nullptr);
    // The handlers hold a copy of result made earlier, so the failure is set on the local one and
    // passed through finish, which also hides the progress.
    if (!started) {
        result.failed = true;
        result.error = localized("The download could not be stored");
        finish(result);
    }
}

bool SharingReceive::keepBook(const Download &d, const QString &identity, const QString &topicId)
{
    // A name with any folder in it is refused, not shortened.
    const QString name = lastComponent(d.suggestedName) == d.suggestedName ? d.suggestedName : QString();
    // Only the last suffix counts, in any case: "Notes.v2.PDF" gives "pdf".
    const QString extension = QFileInfo(name).suffix().toLower();
    if (name.isEmpty() || (extension != QLatin1String("pdf") && extension != QLatin1String("epub"))) {
        qCWarning(lcReceive) << "A received book without a PDF or EPUB name was dropped";
        return false;
    }
    // The contents decide, not the name: the digest of the received file must match the identity
    // that was asked for.
    const QString actual = BookFileMD5(d.file);
    if (actual.isEmpty() || !isEqualToMd5(actual, identity)) {
        qCWarning(lcReceive) << "A received book is not the one asked for (" << identity << "); dropped";
        return false;
    }
    // The import copies the book into the library under a free name; it is given the peer's name
    // (its last component only) in a folder of its own.
    QTemporaryDir named(m_folder.path() + QStringLiteral("/book-XXXXXX"));
    const QString path = named.path() + QLatin1Char('/') + name;
    // On failure the file stays at d.file, where the caller deletes it. After a successful rename
    // it lies in the folder of named, which is removed on return, so the import must have made its
    // copy by then.
    if (!named.isValid() || !QFile::rename(d.file, path))
        return false;
    return !m_host.importBook(path, topicId).isNull();
}

void SharingReceive::remember(const Download &d)
{
    // A later failure overwrites an earlier one, so the user sees one message for the whole run.
    if (d.failed)
        m_lastError = d.error;
}

void SharingReceive::next()
{
    if (m_steps.empty()) {
        finishRun();
        return;
    }
    // Taken out of the queue before it runs, since a step may push new steps in front or clear the
    // queue. Each step must lead to one call of next(): without it the run never ends and m_busy
    // stays set, with two calls two steps would overlap.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step();
}

void SharingReceive::finishRun()
{
    m_steps.clear();
    m_busy = false;
    if (!m_lastError.isEmpty()) {
        // Copied and cleared, with m_busy already down, before the host is called, so a receive
        // started from there does not meet the old error.
        const QString error = m_lastError;
        m_lastError.clear();
        m_host.tell(localized("IAPNetworkPrompt"), error);
    }
}
