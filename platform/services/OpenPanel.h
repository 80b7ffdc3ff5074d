#pragma once
// Asks the user for existing files to open without blocking: open() (one file), openFiles()
// (several at once) and chooseFolder() (one folder) show the panel and return at once; the completion runs
// later on the main thread with the chosen path(s), or with an empty answer when the user cancelled. Only
// files of the request's types can be chosen; the panel lists the types in the request's order. The desktop's
// panel (FileDialogOpenPanel, a QFileDialog) serves unless a test installs another (FakeOpenPanel). Thread
// contract: main thread.
#include <QString>
#include <QStringList>

#include <functional>

namespace services {

class OpenPanel
{
public:
    struct Request
    {
        QStringList fileTypes; // the allowed extensions, without the dot ("png", "jpg")
        QString folder; // where the panel starts (empty: the panel's own choice)
    };
    using Completion = std::function<void(const QString &path)>;
    // The chosen files in the panel's order.
    using FilesCompletion = std::function<void(const QStringList &paths)>;

    OpenPanel() = default;
    virtual ~OpenPanel();
    OpenPanel(const OpenPanel &) = delete;
    OpenPanel &operator=(const OpenPanel &) = delete;

    // The installed panel, else the desktop's.
    static OpenPanel &current();
    // Installs `panel` (not owned; null goes back to the desktop's).
    static void setCurrent(OpenPanel *panel);
    // The name filter a file dialog shows for `fileTypes` ("Files (*.png *.jpg)"; empty: any).
    static QString nameFilter(const QStringList &fileTypes);

    virtual void open(const Request &request, Completion done) = 0;
    virtual void openFiles(const Request &request, FilesCompletion done) = 0;
    // One existing folder (the request's file types are not used).
    virtual void chooseFolder(const Request &request, Completion done) = 0;
};

} // namespace services
