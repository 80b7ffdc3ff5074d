// Later starts of the real binary hand their files and URLs to the running instance: the first
// start listens, the others deliver and end. The first instance logs what it receives in its trace.
#include "support/AppRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct Opened
{
    QString kind;
    QString text;
    bool operator==(const Opened &) const = default;
};

void PrintTo(const Opened &o, std::ostream *os)
{
    *os << o.kind.toStdString() << ":" << QJsonDocument(QJsonArray { o.text }).toJson().toStdString();
}

// The first instance, started and ended by the test; its trace tells what it was handed.
class FirstInstance
{
public:
    explicit FirstInstance(vltest::AppRun &app)
        : m_trace(app.home() + "/first-trace.jsonl")
    {
        m_process.setProcessEnvironment(app.environment());
        m_process.setWorkingDirectory(app.home());
        m_process.start(vltest::AppRun::binaryPath(), { "--trace", m_trace });
    }
    ~FirstInstance()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Waits (bounded: a real process answers) until the trace has a line of `kind`, `count` times.
    bool waitFor(const QString &kind, int count = 1, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (lines(kind).size() >= count)
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(20);
        }
        return false;
    }

    QList<QJsonObject> lines(const QString &kind) const
    {
        QList<QJsonObject> found;
        QFile file(m_trace);
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value("kind").toString() == kind)
                found.append(object);
        }
        return found;
    }

    QList<Opened> opened() const
    {
        QList<Opened> all;
        for (const QJsonObject &line : lines("open"))
            all.append(
                { line.value("info").toObject().value("kind").toString(), line.value("name").toString() });
        return all;
    }

private:
    QString m_trace;
    QProcess m_process;
};

struct SecondStart
{
    int exitCode = -1;
};

std::unique_ptr<QProcess> startSecond(
    vltest::AppRun &app, const QStringList &args, const QString &folder, const QProcessEnvironment &env = {})
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env.isEmpty() ? app.environment() : env);
    process->setWorkingDirectory(folder);
    process->start(vltest::AppRun::binaryPath(), args);
    return process;
}

// A second start hands its arguments over and ends; a machine loaded by other test processes may
// take many seconds to load the binary, so the deadline is generous.
SecondStart finish(QProcess &process)
{
    SecondStart result;
    if (process.waitForFinished(40000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    else
        process.kill();
    return result;
}

SecondStart runSecond(
    vltest::AppRun &app, const QStringList &args, const QString &folder, const QProcessEnvironment &env = {})
{
    auto process = startSecond(app, args, folder, env);
    return finish(*process);
}

QString socketFolder(const vltest::AppRun &app)
{
    return app.home() + "/run/vellorance";
}

} // namespace

TEST(InstanceChannelApp, SecondStartsHandRelativeFileAndUrlToTheFirstAndEnd)
{
    vltest::AppRun app;
    const QString work = app.home() + "/work";
    QDir().mkpath(work);
    FirstInstance first(app);
    ASSERT_TRUE(first.waitFor("instance"));

    // Status 0 is a start that was acknowledged and ended: one whose acknowledgement never came
    // would become the listening instance itself and stay (how long a second start takes beyond
    // loading the binary is measured in bench_app_second_start).
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(runSecond(app, { "book.pdf", "https://example.org/a?b=1&c=2" }, work).exitCode, 0);
    ASSERT_TRUE(first.waitFor("open", 10));
    const QList<Opened> pair = { { "file", work + "/book.pdf" }, { "url", "https://example.org/a?b=1&c=2" } };
    EXPECT_EQ(first.opened(), pair + pair + pair + pair + pair) << "each start's items, whole and in order";

    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(socketFolder(app)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "the socket's folder is this user's only";
}

TEST(InstanceChannelApp, ArgumentsArriveAsDataUnchanged)
{
    vltest::AppRun app;
    FirstInstance first(app);
    ASSERT_TRUE(first.waitFor("instance"));
    struct Case
    {
        const char *why;
        QString word;
    };
    const Case cases[] = {
        { "spaces stay inside one name", "a book with  spaces.pdf" },
        { "quotes are not taken away", "\"double\" and 'single'.pdf" },
        { "a semicolon does not end a command", "x.pdf; touch pwned-semicolon" },
        { "a command substitution is not run", "$(touch pwned-subst).pdf" },
        { "backquotes are not run", "`touch pwned-backquote`.pdf" },
        { "a newline stays inside the name", "line\nbreak.pdf" },
    };
    QStringList words;
    QList<Opened> expected;
    for (const Case &c : cases) {
        words.append(c.word);
        expected.append({ "file", app.home() + "/" + c.word });
    }
    EXPECT_EQ(runSecond(app, words, app.home()).exitCode, 0);
    ASSERT_TRUE(first.waitFor("open", int(expected.size())));
    const QList<Opened> opened = first.opened();
    ASSERT_EQ(opened.size(), expected.size());
    for (qsizetype i = 0; i < opened.size(); ++i) {
        SCOPED_TRACE(cases[i].why);
        EXPECT_EQ(opened[i], expected[i]);
    }
    for (const char *name : { "pwned-semicolon", "pwned-subst", "pwned-backquote" })
        EXPECT_FALSE(QFile::exists(app.home() + "/" + name)) << name;
}

TEST(InstanceChannelApp, StaleSocketIsTakenOver)
{
    vltest::AppRun app;
    // A socket file nobody listens on, as a crashed instance leaves it.
    QDir().mkpath(socketFolder(app));
    ::chmod(QFile::encodeName(socketFolder(app)).constData(), 0700);
    const QByteArray path = QFile::encodeName(socketFolder(app) + "/instance");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path)));

    FirstInstance first(app);
    ASSERT_TRUE(first.waitFor("instance")) << "the stale socket must not stop the first start";
    EXPECT_EQ(runSecond(app, { "/books/x.pdf" }, app.home()).exitCode, 0);
    ASSERT_TRUE(first.waitFor("open"));
    EXPECT_EQ(first.opened(), (QList<Opened> { { "file", "/books/x.pdf" } }));
}

TEST(InstanceChannelApp, TwoSecondStartsAtOnceBothDeliver)
{
    vltest::AppRun app;
    FirstInstance first(app);
    ASSERT_TRUE(first.waitFor("instance"));
    auto one = startSecond(app, { "/one.pdf" }, app.home());
    auto two = startSecond(app, { "/two.pdf" }, app.home());
    EXPECT_EQ(finish(*one).exitCode, 0);
    EXPECT_EQ(finish(*two).exitCode, 0);
    ASSERT_TRUE(first.waitFor("open", 2));
    QStringList texts;
    for (const Opened &o : first.opened())
        texts.append(o.text);
    texts.sort();
    EXPECT_EQ(texts, (QStringList { "/one.pdf", "/two.pdf" }));
}
