#pragma once
// Shows a file to the user in the desktop's file manager, selected: org.freedesktop.FileManager1
// ShowItems on the session bus; when no file manager answers there, the file's folder opens through
// the desktop's URL handler. Never through a shell.
// Thread contract: main thread (the bus answer arrives through the main event loop).
#include <QString>

namespace services {

class FileReveal
{
public:
    static constexpr const char *kService = "org.freedesktop.FileManager1";
    static constexpr const char *kPath = "/org/freedesktop/FileManager1";
    static constexpr const char *kInterface = "org.freedesktop.FileManager1";

    // Asks for `path` to be shown; returns before the file manager answers.
    static void reveal(const QString &path);
};

} // namespace services
