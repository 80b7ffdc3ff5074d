#pragma once
// The Cloud pane of the preferences window: how notebooks sync (iCloud, or Dropbox and Evernote),
// whether books upload to iCloud on their own, how often the Dropbox and Evernote engines look for
// changes, and the links to the two accounts.
//
// The pane keeps no copy: the mode and book upload live in user defaults, the interval in the
// engines (the Evernote engine answers it; both engines are given a new one), the accounts in the
// engines. The account texts are set when the pane is about to show and after a sign-in ends;
// unlinking leaves them as they are until the pane shows again.
//
// Changing the mode applies at the next start: it shows the restart alert, whose button quits
// through the application's normal termination.
// Thread contract: main thread only.
#include "app/PreferencePane.h"
#include "app/RestartAlert.h"

#include <functional>

class CloudServerSection;
class DropboxSyncManager;
class iCloudSyncManager;
class EverNoteSyncManager;
class QButtonGroup;
class QCheckBox;
class PreferenceSection;
class QLabel;
class QMessageBox;
class QPushButton;

class CloudPreferenceController : public PreferencePane
{
    Q_OBJECT
public:
    struct Services
    {
        // The engines the launch made (null before it).
        std::function<DropboxSyncManager *()> dropbox;
        std::function<EverNoteSyncManager *()> evernote;
        // Ends the application through its normal termination.
        std::function<void()> quit;
        // The cloud sync engine (null before the launch made it).
        std::function<iCloudSyncManager *()> icloud;
    };

    // Interval choices in seconds; the last (0) means no periodic sync.
    static constexpr double kIntervals[] = { 120, 300, 600, 0 };

    explicit CloudPreferenceController(Services services, QWidget *parent = nullptr);
    ~CloudPreferenceController() override;

    // 0 while corvane_useicloudsync is YES, else 1 (unset included). Setting 0 stores YES, 1 NO,
    // another index nothing; the defaults are saved and the restart alert shows in every case.
    int databaseSyncMode() const;
    void setDatabaseSyncMode(int index);
    // corvane_disableautobooksync, negated; saved at once.
    bool autoSyncBooks() const;
    void setAutoSyncBooks(bool on);
    // The Evernote engine's interval: 120, 300, 600 s give 0, 1, 2, anything else 3. Setting an
    // index gives its seconds to the Evernote engine, then to the Dropbox engine; an index outside
    // 0-3 changes nothing.
    int syncInterval() const;
    void setSyncInterval(int index);

    // Link or unlink: an engine with an account logs out; else it signs in, and the texts follow
    // once the sign-in ends.
    void dropboxClick();
    void evernoteClick();

    // Sets the texts of the controls and shows the current values.
    void viewWillAppear();
    QMessageBox *restartAlert() const { return m_restart.current(); }

    // Controls, for the window's tests (owned by the pane).
    QButtonGroup *cloudModeBtn() const { return m_mode; }
    QButtonGroup *intervalGroup() const { return m_interval; }
    QCheckBox *iCloudBookBtn() const { return m_iCloudBookBtn; }
    QLabel *dropboxLabel() const { return m_dropboxLabel; }
    QLabel *evernoteLabel() const { return m_evernoteLabel; }
    QPushButton *dropboxBtn() const { return m_dropboxBtn; }
    QPushButton *evernoteBtn() const { return m_evernoteBtn; }
    CloudServerSection *serverBox() const { return m_serverBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showValues();
    DropboxSyncManager *dropbox() const;
    EverNoteSyncManager *evernote() const;

    Services m_services;
    RestartAlert m_restart;
    PreferenceSection *m_modeBox = nullptr, *m_booksBox = nullptr, *m_intervalBox = nullptr,
                      *m_accountsBox = nullptr;
    CloudServerSection *m_serverBox = nullptr;
    QButtonGroup *m_mode = nullptr, *m_interval = nullptr;
    QCheckBox *m_iCloudBookBtn = nullptr;
    QLabel *m_iCloudBookLabel = nullptr, *m_dropboxLabel = nullptr, *m_evernoteLabel = nullptr;
    QPushButton *m_dropboxBtn = nullptr, *m_evernoteBtn = nullptr;
};
