#pragma once
// Asks the user for one existing file to open without blocking: open() shows the panel and returns
// at once; the completion runs later on the main thread with the chosen path, or with an empty
// path when the user cancelled. Only files of the request's types can be chosen, one at a time.
// The desktop's panel (FileDialogOpenPanel, a QFileDialog) serves unless a test installs another
// (FakeOpenPanel).
// Thread contract: main thread.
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
};

} // namespace services
