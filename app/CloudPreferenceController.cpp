/*
 * Shows the sync settings as radio buttons, a check box and account buttons, and writes each click
 * straight to user defaults or to the engines. The constructor builds the controls mostly without
 * texts; viewWillAppear then fills in texts, account names and button states, and showValues
 * selects the stored choices. That refresh runs at construction, on every showing, after a sign-in
 * ends and on the note service's notifications. The index of a radio button is its id in the
 * group, and the getters and setters use the same index, so the order of the buttons and of the
 * tables must agree.
 */
#include "app/CloudPreferenceController.h"

#include "app/CloudAccountStore.h"
#include "app/CloudServerSection.h"
#include "app/PreferenceSection.h"
#include "base/Localized.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The two keys point opposite ways: this one switches something on, the next switches something
// off. With neither set, the second mode is selected and books upload automatically.
const QString kUseICloudKey = QStringLiteral("corvane_useicloudsync");
const QString kDisableAutoBookSyncKey = QStringLiteral("corvane_disableautobooksync");

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// The account label: the format's one placeholder gets ": (name)", or nothing without a name.
QString accountText(const char *formatKey, const std::optional<QVariantMap> &info)
{
    const QString name = info ? info->value(QStringLiteral("username")).toString() : QString();
    const QString filled = name.isEmpty() ? QString() : QStringLiteral(": (%1)").arg(name);
    return localized(formatKey).replace(QLatin1String("%@"), filled);
}

} // namespace

CloudPreferenceController::CloudPreferenceController(Services services, QWidget *parent)
    : PreferencePane(QStringLiteral("CloudPreference"), QStringLiteral("network-workgroup"),
        QStyle::SP_DriveNetIcon, localized("Cloud"), parent)
    , m_services(std::move(services))
{
    auto *grid = new QGridLayout(this);
    auto box = [this](const char *name) { return PreferenceSection::named(this, name); };
    m_modeBox = box("modeBox");
    m_booksBox = box("booksBox");
    m_intervalBox = box("intervalBox");
    m_accountsBox = box("accountsBox");

    m_mode = new QButtonGroup(m_modeBox);
    // The ids 0 and 1 are the values databaseSyncMode returns and setDatabaseSyncMode takes.
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(m_modeBox);
        m_modeBox->layout()->addWidget(radio);
        m_mode->addButton(radio, i);
    }
    // The first cell keeps the title it was made with; only the second is set on showing.
    m_mode->button(0)->setText(QStringLiteral("iCloud"));
    // idClicked, like clicked on the check box below, fires for the user's clicks but not for
    // setChecked, so showValues can select buttons without storing anything or raising the restart
    // alert.
    connect(m_mode, &QButtonGroup::idClicked, this, &CloudPreferenceController::setDatabaseSyncMode);

    m_iCloudBookLabel = new QLabel(m_booksBox);
    m_iCloudBookLabel->setObjectName(QStringLiteral("iCloudBookLabel"));
    m_booksBox->layout()->addWidget(m_iCloudBookLabel);
    m_iCloudBookBtn = new QCheckBox(m_booksBox);
    m_iCloudBookBtn->setObjectName(QStringLiteral("iCloudBookBtn"));
    m_booksBox->layout()->addWidget(m_iCloudBookBtn);
    connect(m_iCloudBookBtn, &QCheckBox::clicked, this, &CloudPreferenceController::setAutoSyncBooks);

    m_interval = new QButtonGroup(m_intervalBox);
    // One button for each entry of kIntervals, with the entry's index as id; the titles come later
    // from a table in viewWillAppear.
    for (int i = 0; i < int(std::size(kIntervals)); ++i) {
        auto *radio = new QRadioButton(m_intervalBox);
        m_intervalBox->layout()->addWidget(radio);
        m_interval->addButton(radio, i);
    }
    connect(m_interval, &QButtonGroup::idClicked, this, &CloudPreferenceController::setSyncInterval);

    auto *accounts = new QGridLayout;
    m_dropboxLabel = new QLabel(m_accountsBox);
    m_dropboxLabel->setObjectName(QStringLiteral("dropboxLabel"));
    m_dropboxBtn = new QPushButton(m_accountsBox);
    m_dropboxBtn->setObjectName(QStringLiteral("dropboxBtn"));
    m_evernoteLabel = new QLabel(m_accountsBox);
    m_evernoteLabel->setObjectName(QStringLiteral("evernoteLabel"));
    m_evernoteBtn = new QPushButton(m_accountsBox);
    m_evernoteBtn->setObjectName(QStringLiteral("evernoteBtn"));
    accounts->addWidget(m_dropboxLabel, 0, 0);
    accounts->addWidget(m_dropboxBtn, 0, 1);
    accounts->addWidget(m_evernoteLabel, 1, 0);
    accounts->addWidget(m_evernoteBtn, 1, 1);
    // A plain QLayout has no addLayout, so the cast relies on the section having been made with a
    // vertical box layout. It is not checked at run time.
    static_cast<QVBoxLayout *>(m_accountsBox->layout())->addLayout(accounts);
    connect(m_dropboxBtn, &QPushButton::clicked, this, &CloudPreferenceController::dropboxClick);
    connect(m_evernoteBtn, &QPushButton::clicked, this, &CloudPreferenceController::evernoteClick);

    grid->addWidget(m_modeBox, 0, 0);
    grid->addWidget(m_intervalBox, 0, 1);
    grid->addWidget(m_booksBox, 1, 0, 1, 2);
    grid->addWidget(m_accountsBox, 2, 0, 1, 2);
    // The server section stores and removes passwords through these two functions rather than
    // reaching the secret store itself. It must exist before the first viewWillAppear below, which
    // calls into it.
    CloudServerSection::Services server;
    server.engine = m_services.icloud;
    server.keepPassword = &CloudAccountStore::keepPassword;
    server.forgetPassword = &CloudAccountStore::forgetPassword;
    m_serverBox = new CloudServerSection(std::move(server), this);
    grid->addWidget(m_serverBox, 3, 0, 1, 2);
    grid->setRowStretch(4, 1); // a taller window leaves its room below the controls
    // The note service's account line follows a sign-in or sign-out made anywhere.
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The handler captures this pane, so the registration must not outlive it; the destructor
    // removes it.
    for (const QString &name : { QStringLiteral("EvernoteAuthenticated"), QStringLiteral("EvernoteLogout") })
        center.addObserver(this, name, nullptr, [this](const fnd::Notification &) { viewWillAppear(); });
    viewWillAppear();
}

// Without this, a later sign-in or sign-out notification would call into a destroyed pane.
CloudPreferenceController::~CloudPreferenceController()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

// The engine is asked for at each use and never held, so one made after the pane is still found.
// Both an unset function and a null engine come back as null, and callers must check.
DropboxSyncManager *CloudPreferenceController::dropbox() const
{
    return m_services.dropbox ? m_services.dropbox() : nullptr;
}

EverNoteSyncManager *CloudPreferenceController::evernote() const
{
    return m_services.evernote ? m_services.evernote() : nullptr;
}

void CloudPreferenceController::showEvent(QShowEvent *event)
{
    // Settings and accounts may have changed while the pane was hidden, so everything is read
    // again before it appears.
    viewWillAppear();
    PreferencePane::showEvent(event);
}

void CloudPreferenceController::viewWillAppear()
{
    m_modeBox->setTitle(localized("Sync Mode"));
    // A lone "&" in a button's text marks its shortcut letter: doubled, it shows as itself.
    m_mode->button(1)->setText(
        localized("Dropbox & Evernote").replace(QLatin1Char('&'), QLatin1String("&&")));
    m_booksBox->setTitle({});
    m_iCloudBookLabel->setText(localized("Sync books to iCloud"));
    m_iCloudBookBtn->setText(localized("Automatically upload a book when start taking notes on it"));
    m_intervalBox->setTitle(localized("Sync Interval"));
    // The order must match kIntervals, since the same index picks the title here and the seconds
    // there. A longer table would also ask the group for buttons it does not have. The macro only
    // marks the texts for translation; localized looks them up.
    const char *intervals[] = { QT_TRANSLATE_NOOP("Localizable", "Every 2 minutes"),
        QT_TRANSLATE_NOOP("Localizable", "Every 5 minutes"),
        QT_TRANSLATE_NOOP("Localizable", "Every 10 minutes"), QT_TRANSLATE_NOOP("Localizable", "Never") };
    for (int i = 0; i < int(std::size(intervals)); ++i)
        m_interval->button(i)->setText(localized(intervals[i]));
    m_accountsBox->setTitle(localized("Accounts"));
    m_serverBox->viewWillAppear();
    // Either engine may be null here. Its account line then shows no name, and its button keeps
    // the sign-in text but is disabled.
    DropboxSyncManager *d = dropbox();
    EverNoteSyncManager *e = evernote();
    m_dropboxLabel->setText(
        accountText(QT_TRANSLATE_NOOP("Localizable", "DropboxAccount"), d ? d->userInfo() : std::nullopt));
    m_evernoteLabel->setText(
        accountText(QT_TRANSLATE_NOOP("Localizable", "EvernoteAccount"), e ? e->userInfo() : std::nullopt));
    m_dropboxBtn->setText(localized(d && d->isAuthenticated() ? "Unlink" : "Link"));
    m_evernoteBtn->setText(localized(e && e->isAuthenticated() ? "EvernoteLogout" : "EvernoteLogin"));
    m_dropboxBtn->setEnabled(d);
    m_evernoteBtn->setEnabled(e);
    showValues();
}

// Reads the settings back instead of trusting the click, so the buttons show what was really
// stored. Both index getters stay within the ids made in the constructor, so button() does not
// return null.
void CloudPreferenceController::showValues()
{
    m_mode->button(databaseSyncMode())->setChecked(true);
    m_iCloudBookBtn->setChecked(autoSyncBooks());
    m_interval->button(syncInterval())->setChecked(true);
}

int CloudPreferenceController::databaseSyncMode() const
{
    return defaults().boolForKey(kUseICloudKey) ? 0 : 1;
}

void CloudPreferenceController::setDatabaseSyncMode(int index)
{
    if (index == 0 || index == 1)
        defaults().setBool(index == 0, kUseICloudKey);
    defaults().synchronize();
    // The alert is given the quit function because the new mode only takes effect at the next
    // start.
    m_restart.show(window(), m_services.quit);
    showValues();
}

bool CloudPreferenceController::autoSyncBooks() const
{
    return !defaults().boolForKey(kDisableAutoBookSyncKey);
}

void CloudPreferenceController::setAutoSyncBooks(bool on)
{
    // Stored negated: ticking the box writes false to the disabling key.
    defaults().setBool(!on, kDisableAutoBookSyncKey);
    defaults().synchronize();
}

int CloudPreferenceController::syncInterval() const
{
    EverNoteSyncManager *e = evernote();
    // Only the Evernote engine is asked, although both are given new values; without it, kNever
    // stands in.
    const double seconds = e ? e->syncInterval() : SyncInterval::kNever;
    // Only the three periodic choices are compared; the last is the fallback. Exact comparison of
    // doubles works because these are whole numbers handed out from the same table. An engine
    // answering 300 gives 1, while 180 matches nothing and gives 3.
    for (int i = 0; i < 3; ++i) {
        if (seconds == kIntervals[i])
            return i;
    }
    return 3;
}

void CloudPreferenceController::setSyncInterval(int index)
{
    // QButtonGroup uses -1 for no button, so an index is checked before it reaches the table.
    if (index < 0 || index >= int(std::size(kIntervals)))
        return;
    if (EverNoteSyncManager *e = evernote())
        e->setSyncInterval(kIntervals[index]);
    if (DropboxSyncManager *d = dropbox())
        d->setSyncInterval(kIntervals[index]);
    // Selects the button for the interval the Evernote engine now reports, which need not be the
    // one clicked.
    showValues();
}

void CloudPreferenceController::dropboxClick()
{
    DropboxSyncManager *d = dropbox();
    if (!d)
        return;
    if (d->isAuthenticated()) {
        d->logout();
        return;
    }
    // Signing in may end after the preferences window is gone; the guarded pointer turns the
    // callback into nothing then. The callback receives no result, so success and failure both
    // lead to a refresh that asks the engine for its state.
    QPointer<CloudPreferenceController> self(this);
    d->authenticateWithBlock([self] {
        if (self)
            self->viewWillAppear();
    });
}

void CloudPreferenceController::evernoteClick()
{
    EverNoteSyncManager *e = evernote();
    if (!e)
        return;
    if (e->isAuthenticated()) {
        e->logout();
        return;
    }
    // Guarded as in dropboxClick. A successful sign-in may refresh the pane twice, here and
    // through the notification observed in the constructor; the second pass just sets the texts
    // and selections again.
    QPointer<CloudPreferenceController> self(this);
    e->authenticateWithBlock([self] {
        if (self)
            self->viewWillAppear();
    });
}
