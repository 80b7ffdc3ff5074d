#include "base/FreeFileName.h"

#include <QFile>
#include <QStringList>

#include <limits>
#include <sys/stat.h>

namespace {

constexpr int kMaxTries = 100000;

// The leading integer of `word` as a number reader of texts takes it: white space, an optional
// sign, then digits; 0 when there are none. Saturates instead of overflowing.
qint64 leadingInteger(const QString &word)
{
    int i = 0;
    while (i < word.size() && word.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < word.size() && (word.at(i) == QLatin1Char('-') || word.at(i) == QLatin1Char('+')))
        negative = word.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    for (; i < word.size() && word.at(i) >= QLatin1Char('0') && word.at(i) <= QLatin1Char('9'); ++i) {
        const int digit = word.at(i).unicode() - '0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// The extension of the last path component: what follows its last dot, unless that dot begins
// the name (".profile" has none).
QString extensionOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? path.mid(dot + 1) : QString();
}

} // namespace

QString nextFreeFileCandidate(const QString &candidatePath, const QString &extension)
{
    // The stem: the candidate without its extension (only a dot in the last component counts).
    QString stem = candidatePath;
    const QString own = extensionOf(candidatePath);
    if (!own.isEmpty())
        stem.chop(own.size() + 1);
    const int slash = stem.lastIndexOf(QLatin1Char('/'));
    const QString base = stem.mid(slash + 1);
    const QStringList parts = base.split(QLatin1Char(' '));
    qint64 counter = 1;
    if (parts.size() > 1 && leadingInteger(parts.last()) >= 2) {
        counter = leadingInteger(parts.last());
        stem = stem.trimmed();
        stem.chop(parts.last().size());
        stem = stem.trimmed();
    }
    // A name of digits alone at the top count cannot grow: start again from its own name.
    if (counter == std::numeric_limits<qint64>::max())
        counter = 1;
    QString next = stem + QLatin1Char(' ') + QString::number(counter + 1);
    if (!extension.isEmpty())
        next += QLatin1Char('.') + extension;
    return next;
}

bool pathIsTaken(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString freeFilePath(const QString &folder, const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    const QString extension = extensionOf(fileName);
    QString candidate = folder + QLatin1Char('/') + fileName;
    for (int tries = 0; pathIsTaken(candidate); ++tries) {
        if (tries == kMaxTries)
            return {};
        candidate = nextFreeFileCandidate(candidate, extension);
    }
    return candidate;
}
