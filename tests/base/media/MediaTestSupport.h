#pragma once
// Fakes behind the media hooks: an in-memory media store that counts its reads, a book table, a
// fixed blend colour, and a small PDF written in the test.
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>

#include <atomic>

namespace mediatest {

struct FakeSources
{
    QHash<QString, QByteArray> media;
    QHash<QString, QString> books;
    QColor blend = Qt::white;
    std::atomic<int> mediaReads { 0 };
    std::atomic<int> bookReads { 0 };

    // Installs the hooks over this object; uninstall() on destruction.
    FakeSources();
    ~FakeSources();
};

QByteArray pngOf(const QImage &image);
// A w x h picture: top half `top`, bottom half `bottom`.
QImage twoBands(int width, int height, QColor top, QColor bottom);
// A 400 x 400 point page: a red square over (0,0)-(200,200) in page space (lower left), a blue one
// over (200,200)-(400,400), a green bar over (100,150)-(300,170). Answers the file path.
QString writeTestPdf(const QString &folder);

} // namespace mediatest
