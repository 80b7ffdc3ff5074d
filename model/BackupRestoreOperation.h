#pragma once
// Writes the whole note database into a backup file, or merges a backup file into the live store,
// off the main thread. A backup first removes what lies at the path, sets the user default
// "corvane_backuping" while it writes (others may ask whether a backup is under way) and leaves
// no file behind when it fails. A restore adds the records the store lacks and lets newer notes
// replace older ones; a file that is not an intact backup is refused before anything is changed.
// The restore's saves reach the main context through the merge of background saves.
// Progress percents and then the result (whether the file was written, or the store restored) go
// to the main thread.
// Thread contract: constructed on the main thread, run by a queue on its thread; the callbacks run
// on the main thread.
#include "platform/foundation/Operation.h"

#include <QString>

#include <functional>

class BackupRestoreOperation : public fnd::Operation
{
public:
    using Progress = std::function<void(int percent)>;
    using Result = std::function<void(bool ok)>;

    static const QString kBackupingKey; // "corvane_backuping"

    BackupRestoreOperation(const QString &path, bool restore, Progress progress, Result result);
    ~BackupRestoreOperation() override;

    const QString &path() const { return m_path; }
    bool isRestore() const { return m_restore; }

protected:
    void main() override;

private:
    bool backup();
    bool restore();

    QString m_path;
    bool m_restore = false;
    Progress m_progress;
    Result m_result;
};
