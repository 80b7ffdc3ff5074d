// BookFileMD5 reads at most 80 KiB of a file whatever its size; the reference hashes every byte,
// which is what identifying a book by a plain content hash would cost.
#include "base/BookIdentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString makeFile(QTemporaryDir &dir, qint64 size)
{
    const QString path = dir.filePath(QStringLiteral("book%1.pdf").arg(size));
    if (QFile::exists(path))
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i * 131);
    for (qint64 left = size; left > 0; left -= chunk.size())
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    return path;
}

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_BookFileMD5(benchmark::State &state)
{
    const QString path = makeFile(tempDir(), state.range(0) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(BookFileMD5(path));
}

void BM_WholeFileMD5Reference(benchmark::State &state)
{
    const QString path = makeFile(tempDir(), state.range(0) << 20);
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(&f);
        benchmark::DoNotOptimize(md5.result());
    }
}

} // namespace

BENCHMARK(BM_BookFileMD5)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFileMD5Reference)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);
