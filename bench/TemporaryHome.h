#pragma once
// Benchmarks that make a store, user defaults or documents run in a temporary home: nothing of a
// run is written to the user's own folders.
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace vlbench {

// Points HOME, the XDG folders and the documents folder at one temporary folder for the life of
// the process, and the platform at offscreen unless QT_QPA_PLATFORM says otherwise. Call it before
// the application is made.
inline void useTemporaryHome()
{
    static QTemporaryDir home;
    static const bool homeSet = [] {
        for (const char *var : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            qputenv(var, home.path().toLocal8Bit());
        qputenv("XDG_DOCUMENTS_DIR", QDir(home.path()).filePath("Documents").toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)homeSet;
}

// useTemporaryHome, then makes the application for the life of the process. A program that links
// the web engine makes its application in main instead (runWebBenchmarksInTemporaryHome in
// WebBenchRun.h), so that it goes before the engine's own statics (its shared GL context) at exit.
inline QGuiApplication &guiApplicationInTemporaryHome(const char *name)
{
    useTemporaryHome();
    static int argc = 1;
    static QByteArray programName(name);
    static char *argv[] = { programName.data(), nullptr };
    static QGuiApplication app(argc, argv);
    return app;
}

} // namespace vlbench
