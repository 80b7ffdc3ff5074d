#pragma once
// Opening files handed to the application (the command line, a second instance, the desktop):
// books join the library, notebook packages and maps are imported, by extension. A stand-in
// until the import is built: each request is recorded (CallTrace) with its files.
// Thread contract: main thread only.
#include <QStringList>

class FileOpening
{
public:
    static void openFiles(const QStringList &files);
};
