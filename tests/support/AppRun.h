#pragma once
// Runs the real application binary in a fresh home for end-to-end tests. Each AppRun owns one
// home folder (inside the test process's temporary home) with its own HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME, XDG_DOCUMENTS_DIR, XDG_RUNTIME_DIR (mode 0700) and TMPDIR; the
// seeding helpers write defaults, store files and documents there before a run, and run() starts
// the binary with `--trace` into that home, waits under a timeout and answers what it left.
// Several runs of one AppRun share the home, so a test can restart the application on the same
// profile.
#include <QImage>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace vltest {

class AppRun
{
public:
    struct Result
    {
        int exitCode = -1;
        bool timedOut = false; // killed by the timeout
        bool crashed = false; // ended by a signal
        QString stderrText;
        QVector<QJsonObject> trace; // the lines this run appended to the trace
    };

    AppRun();

    QString home() const { return m_home; }
    QString configHome() const { return m_home + "/.config"; }
    QString dataHome() const { return m_home + "/.local/share"; }
    QString cacheHome() const { return m_home + "/.cache"; }
    QString documentsHome() const { return m_home + "/Documents"; }
    // The application's own folders inside them, as the application names them.
    QString defaultsFile() const { return configHome() + "/Vellorance/defaults.json"; }
    QString dataFolder() const { return dataHome() + "/Tessaly.VelloranceMac"; }
    QString documentsFolder() const { return documentsHome() + "/Vellorance"; }

    // Writes `bytes` to `path` (absolute, inside the home), making its folders. False on failure.
    bool writeFile(const QString &path, const QByteArray &bytes) const;
    // Stores these values in the defaults file (through the application's own defaults store,
    // so the file has its format); other keys already there stay. False when it cannot be written.
    bool seedDefaults(const QVariantMap &values) const;
    // The defaults of a profile that has seen the first-start prompts (nothing covers the
    // library) and has the samples of this version (none are installed), with `more` added.
    static QVariantMap promptsSeen(const QVariantMap &more = {})
    {
        QVariantMap values = more;
        for (const char *key : { "corvane_isappstarted", "corvane_newcloudmodeset0", "corvane_showvl3" })
            values.insert(QString::fromLatin1(key), true);
        values.insert(kSampleVersionKey, kSampleVersion);
        return values;
    }
    // A new profile counts as having the samples of this version, so its library holds only the
    // books a test puts there; a test of the first start calls this to get a truly new profile.
    static inline const QString kSampleVersionKey = QStringLiteral("corvane_sampleversion");
    static inline const QString kSampleVersion = QStringLiteral("1.6.1");
    bool withSamplesToInstall() const;
    // The defaults the application left (empty when there is no readable file).
    QVariantMap readDefaults() const;

    // A path for an output file of a script (a screenshot), inside the home.
    QString outputPath(const QString &name) const { return m_home + "/out/" + name; }

    // Runs the binary with `args`; a non-empty `script` is written to a file and passed with
    // `--script`. `timeoutMs` bounds the whole run. `whileRunning`, when given, is called once the
    // process started, before the run is waited for (a test looks at the running application).
    Result run(const QStringList &args, const QString &script = {}, int timeoutMs = 30000,
        const std::function<void()> &whileRunning = {});

    static QString binaryPath();
    // The environment run() gives the binary: this home's HOME and XDG folders (for tests that
    // start and end the binary themselves).
    QProcessEnvironment environment() const;

private:
    QString m_home;
    int m_runs = 0;
};

} // namespace vltest
