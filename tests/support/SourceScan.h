#pragma once
// Reads the project's own sources (not the tests, benchmarks or build folders) and finds the
// literals a pattern captures: the string keys and image names the code asks for.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace vltest {

struct SourceFile
{
    QString path; // relative to the source folder
    QString text;
};

// Every .cpp and .h below `root`, but those of the folders that are not the application.
inline QList<SourceFile> projectSources(const QString &root)
{
    static const QStringList kSkipped { "tests/", "bench/", "build", ".git/", "resources/", "cmake/" };
    QList<SourceFile> files;
    const QDir base(root);
    QDirIterator it(root, { "*.cpp", "*.h" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = base.relativeFilePath(it.next());
        bool skip = false;
        for (const QString &s : kSkipped)
            skip = skip || path.startsWith(s);
        if (skip)
            continue;
        QFile f(it.filePath());
        if (f.open(QIODevice::ReadOnly))
            files.append({ path, QString::fromUtf8(f.readAll()) });
    }
    return files;
}

// The C++ string literal text `quoted` stands for: adjacent literals joined, \" and \\ undone.
inline QString literalText(const QString &quoted)
{
    static const QRegularExpression kPiece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QString text;
    for (auto m = kPiece.globalMatch(quoted); m.hasNext();)
        text += m.next().captured(1);
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""))
        .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

// One or more adjacent string literals, for patterns: `"a" "b"` as the compiler joins them.
inline QString literalPattern()
{
    return QStringLiteral(R"re(("(?:[^"\\]|\\.)*"(?:\s*"(?:[^"\\]|\\.)*")*))re");
}

// What each pattern's first group captures in the sources, with the first file it was found in.
inline QMap<QString, QString> scanLiterals(
    const QList<SourceFile> &files, const QList<QRegularExpression> &forms)
{
    QMap<QString, QString> found;
    for (const SourceFile &file : files)
        for (const QRegularExpression &form : forms)
            for (auto m = form.globalMatch(file.text); m.hasNext();) {
                const QString text = literalText(m.next().captured(1));
                if (!found.contains(text))
                    found.insert(text, file.path);
            }
    return found;
}

} // namespace vltest
