#pragma once
// The book the reader benchmarks render: a PDF of plain text pages written once per run into a
// temporary folder, and the application object the reader's main-thread deliveries need.
#include "support/PdfBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace vlbench {

// A 100-page text book (612 x 792 points per page).
inline constexpr int kTextBookPages = 100;

inline const QString &textBookPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = QDir(dir.path()).filePath("text100.pdf");
        vltest::PdfBuilder::writeFile(p.toStdString(), vltest::PdfBuilder::textDocument(kTextBookPages));
        return p;
    }();
    return path;
}

// Deliveries to the main thread need an application object; the first call makes it.
inline QCoreApplication &coreApplication()
{
    static int argc = 1;
    static char name[] = "bench_reader";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace vlbench
