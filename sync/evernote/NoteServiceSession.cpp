/*
 * Splits the signed-in account between the token store and the settings row, and puts it together
 * again at the next start. The token is filed under the note store's host, so the stored
 * connection has to be read first to know which token to ask for. Changes to the row are made
 * inside an EditCommit, and a missing row makes the readers return an empty result.
 */
#include "sync/evernote/NoteServiceSession.h"

#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/EditCommit.h"

namespace {

const QString kConnection = QStringLiteral("evernoteConnection");
const QString kUserInfo = QStringLiteral("evernoteUserInfo");

// Null when there is no model tool, so callers test the row before using it.
std::shared_ptr<CvSetting> setting()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    return tool ? tool->getSetting() : nullptr;
}

// Changes the settings row's `uistatus` through `change` and stores it.
void editStatus(const std::function<void(QVariantMap &)> &change)
{
    // Opened before the row is touched and committed after it, so the change falls within one
    // edit.
    EditCommit edit;
    if (const auto row = setting()) {
        // The map is a copy: it is changed and set back whole, which keeps the status keys that
        // `change` leaves alone.
        QVariantMap status = row->uistatus();
        change(status);
        row->setUistatus(status);
    }
    edit.commit();
}

} // namespace

NoteServiceSession::NoteServiceSession(NoteServiceConfig config, NoteServiceTransportOptions transport,
    std::shared_ptr<NoteServiceTokenStore> tokens)
    : m_config(std::move(config))
    , m_transport(std::move(transport))
    , m_tokens(std::move(tokens))
{
}

std::optional<NoteServiceAccount> NoteServiceSession::restore()
{
    const auto row = setting();
    if (!row || !m_tokens || m_config.host.isEmpty())
        return std::nullopt;
    const QVariantMap connection = row->uistatus().value(kConnection).toMap();
    if (connection.isEmpty())
        return std::nullopt;
    NoteServiceAccount account;
    account.config = m_config;
    account.transport = m_transport;
    account.noteStoreUrl = QUrl(connection.value(QStringLiteral("noteStoreUrl")).toString());
    account.userId = connection.value(QStringLiteral("userId")).toInt();
    account.shard = connection.value(QStringLiteral("shard")).toString();
    // The configuration may have changed since the connection was stored, so the address is
    // checked against the present hosts before its token is looked up.
    if (!m_config.isServiceUrl(account.noteStoreUrl))
        return std::nullopt;
    // A missing token becomes an empty one, which isSignedIn() then turns down.
    account.token = m_tokens->find(account.noteStoreUrl.host()).value_or(QString());
    if (!account.isSignedIn())
        return std::nullopt;
    return account;
}

bool NoteServiceSession::keep(const NoteServiceAccount &account)
{
    // The token goes first: if the store refuses it, the settings row is left as it was and shows
    // no connection without a token.
    if (!m_tokens || !m_tokens->keep(account.noteStoreUrl.host(), account.token))
        return false;
    editStatus([&account](QVariantMap &status) {
        status.insert(kConnection,
            QVariantMap { { QStringLiteral("noteStoreUrl"), account.noteStoreUrl.toString() },
                { QStringLiteral("userId"), account.userId }, { QStringLiteral("shard"), account.shard },
                { QStringLiteral("ischina"), account.isChina() } });
    });
    return true;
}

void NoteServiceSession::forget(const NoteServiceAccount &account)
{
    if (m_tokens && account.noteStoreUrl.isValid())
        m_tokens->forget(account.noteStoreUrl.host());
    editStatus([](QVariantMap &status) {
        status.remove(kConnection);
        status.remove(kUserInfo);
    });
}

std::optional<QVariantMap> NoteServiceSession::storedUserInfo() const
{
    const auto row = setting();
    const QVariantMap info = row ? row->uistatus().value(kUserInfo).toMap() : QVariantMap();
    // An absent entry and an empty map read the same, so storing an empty map amounts to having no
    // account copy.
    if (info.isEmpty())
        return std::nullopt;
    return info;
}

void NoteServiceSession::storeUserInfo(const QVariantMap &info)
{
    editStatus([&info](QVariantMap &status) { status.insert(kUserInfo, info); });
}

std::optional<int> NoteServiceSession::lastSyncUsn() const
{
    const auto row = setting();
    const QVariant usn = row ? row->value(QString(attr::kLastsyncusn)) : QVariant();
    // Validity is tested rather than the number, so a stored 0 comes back as 0 and not as unset.
    if (!usn.isValid())
        return std::nullopt;
    return usn.toInt();
}

void NoteServiceSession::setLastSyncUsn(std::optional<int> usn)
{
    EditCommit edit;
    // Nullopt is written as an invalid QVariant, the form lastSyncUsn() reads back as nullopt.
    if (const auto row = setting())
        row->setValue(QString(attr::kLastsyncusn), usn ? QVariant(*usn) : QVariant());
    edit.commit();
}

QVariantMap NoteServiceSession::lastLinkSyncInfo() const
{
    const auto row = setting();
    return row ? row->value(QString(attr::kLastlinksyninfo)).toMap() : QVariantMap();
}

void NoteServiceSession::setLastLinkSyncInfo(const QVariantMap &info)
{
    EditCommit edit;
    // An empty map clears the attribute; lastLinkSyncInfo() still returns an empty map for it.
    if (const auto row = setting())
        row->setValue(QString(attr::kLastlinksyninfo), info.isEmpty() ? QVariant() : QVariant(info));
    edit.commit();
}
