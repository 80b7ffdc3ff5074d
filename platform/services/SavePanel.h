#pragma once
// Asks the user where to save a file without blocking: open() shows the panel and returns at once;
// the completion runs later on the main thread with the chosen path, or with an empty path when
// the user cancelled. The desktop's panel (FileDialogSavePanel, a QFileDialog) serves unless a
// test installs another (FakeSavePanel).
// The panel starts where the user saved last (the folder is remembered in the user defaults), else
// in the documents folder, else at home: always a folder that exists, since a file dialog given a
// missing one falls back to the process's working folder.
// Thread contract: main thread.
#include <QString>

#include <functional>

namespace services {

class SavePanel
{
public:
    struct Request
    {
        QString fileType; // the one allowed extension, without the dot ("pdf")
        QString fileName; // the name field, without the extension
        QString folder; // where the panel starts; empty: startFolder()
    };
    using Completion = std::function<void(const QString &path)>;

    SavePanel() = default;
    virtual ~SavePanel();
    SavePanel(const SavePanel &) = delete;
    SavePanel &operator=(const SavePanel &) = delete;

    // The installed panel, else the desktop's.
    static SavePanel &current();
    // Installs `panel` (not owned; null goes back to the desktop's).
    static void setCurrent(SavePanel *panel);
    // The user's download folder (XDG), else the home folder.
    static QString downloadFolder();
    // The folder of the last file saved through a panel while it still exists, else the user's
    // documents folder (XDG) when it exists, else the home folder.
    static QString startFolder();
    static const QString kLastFolderKey; // "corvane_lastsavefolder"

    // Shows the panel (a request without a folder starts in startFolder()); the folder of a chosen
    // path is remembered before `done` runs.
    void open(const Request &request, Completion done);

protected:
    virtual void show(const Request &request, Completion done) = 0;
};

} // namespace services
