/*
 * Checks the clipboard against a second X client, the xclip program, in both directions. Either
 * this process owns the clipboard and xclip asks it for targets and bytes, or an XclipOffer owns
 * it and the general pasteboard reads. X11 passes a selection by events between the two clients,
 * so the waits for an answer turn this process's event loop, and the change count tells when the
 * clipboard has changed hands. Without the xcb platform or xclip the tests fail and do not skip.
 */
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;

// What another X client sees when it asks the clipboard for its targets.
TEST(PasteboardX11, OtherApplicationsSeeTheOfferedTypes)
{
    ASSERT_FALSE(
        QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xclip").isEmpty())
        << "needs an X server and xclip";
    Pasteboard::generalPasteboard()->setItems({ QVariantMap {
        { PasteboardType::kNoteLink, QByteArray("revuvivudivud://note/X") },
        { PasteboardType::kUTF8PlainText, QByteArray("plain") },
    } });
    QProcess xclip;
    xclip.start("xclip", { "-selection", "clipboard", "-t", "TARGETS", "-o" });
    // The clipboard owner is this process: keep its event loop turning while xclip asks.
    while (!xclip.waitForFinished(20))
        QCoreApplication::processEvents();
    const QString targets = QString::fromUtf8(xclip.readAllStandardOutput());
    EXPECT_TRUE(targets.contains("application/x-vellorance-note-link")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("text/plain")) << targets.toStdString();
    EXPECT_FALSE(targets.contains("text/rtf")) << "no rich text was asked for";

    // The targets only name the forms; this second run fetches one, which shows that the bytes are
    // delivered too.
    QProcess text;
    text.start("xclip", { "-selection", "clipboard", "-t", "text/plain", "-o" });
    while (!text.waitForFinished(20))
        QCoreApplication::processEvents();
    EXPECT_EQ(text.readAllStandardOutput(), QByteArray("plain"));
}

namespace {

bool xclipUsable()
{
    // Under another platform plugin Qt's clipboard is not the X selection that xclip talks to.
    return QGuiApplication::platformName() == "xcb" && !QStandardPaths::findExecutable("xclip").isEmpty();
}

// Waits, turning the event loop, until the general pasteboard's change count passes `count`.
bool changeCountPasses(int count)
{
    // Events are handled in turns of up to 20 ms, so the five-second limit is looked at between
    // them.
    QDeadlineTimer deadline(5000);
    while (Pasteboard::generalPasteboard()->changeCount() <= count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Read once more, so that a change that came in during the last turn still counts.
    return Pasteboard::generalPasteboard()->changeCount() > count;
}

// Another X client owning the clipboard with `bytes` under one target, until destroyed.
class XclipOffer
{
public:
    XclipOffer(const QString &target, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath("offer"));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        f.close();
        // Read before xclip starts. Taken later, it might already include the change, and the wait
        // would run to its limit.
        const int before = Pasteboard::generalPasteboard()->changeCount();
        // -quiet keeps xclip in the foreground, so it ends with this object.
        m_xclip.start("xclip", { "-quiet", "-selection", "clipboard", "-t", target, "-i", f.fileName() });
        // If xclip does not start, the second wait is not entered and the offer is simply not
        // ready.
        m_ready = m_xclip.waitForStarted() && changeCountPasses(before);
    }
    ~XclipOffer()
    {
        // Waits until we hear that the owner left, so the next offer's change is its own (unless
        // we took the clipboard back meanwhile).
        const bool theirs = !QGuiApplication::clipboard()->ownsClipboard();
        // Read before the process is told to end, for the same reason as in the constructor.
        const int before = Pasteboard::generalPasteboard()->changeCount();
        m_xclip.terminate();
        m_xclip.waitForFinished(2000);
        // When this process owns the clipboard, the end of xclip changes nothing there, and
        // waiting would use up the whole five seconds.
        if (theirs)
            changeCountPasses(before);
    }
    bool isReady() const { return m_ready; }

private:
    // Declared before the process and so destroyed after it: the offered file outlives the program
    // that was given its name.
    QTemporaryDir m_dir;
    QProcess m_xclip;
    bool m_ready = false;
};

// A format Qt cannot write gives empty bytes, which would show below as a wrong picture size.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Puts the mark FF FE first, then each code unit low byte first, so U+00E9 becomes E9 00.
QByteArray utf16leWithMark(const QString &text)
{
    QByteArray bytes("\xff\xfe", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

// What this program reads when another X client owns the clipboard.
TEST(PasteboardX11, ReadsWhatAnotherApplicationOffers)
{
    ASSERT_TRUE(xclipUsable()) << "needs an X server and xclip";
    QImage picture(5, 2, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    const QString word = QString::fromUtf8("caf\xC3\xA9 \xE4\xB8\xAD");
    const QString html = QString::fromUtf8("<p>r\xC3\xA9sum\xC3\xA9</p>");
    QTemporaryDir dir;
    const QString a = dir.filePath("one.pdf"), b = dir.filePath("two words.epub");
    // The sizes differ, so files that came back in the wrong order would show.
    for (const auto &[path, size] : { std::pair { a, 7 }, std::pair { b, 11 } }) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // A uri-list ends each line with CR LF. toEncoded() writes the space in "two words.epub" as
    // %20, and files() has to turn it back into a space.
    const QByteArray uriList
        = QUrl::fromLocalFile(a).toEncoded() + "\r\n" + QUrl::fromLocalFile(b).toEncoded() + "\r\n";

    struct Case
    {
        QString target;
        QByteArray bytes;
        // Each form is read through another method, so each case brings its own check. The lambdas
        // hold `word`, `html`, `a` and `b` by reference, so these have to be declared before the
        // table.
        std::function<void(const Pasteboard &)> check;
        const char *why;
    } const kCases[] = {
        { "image/jpeg", encoded(picture, "JPEG"),
            [](const Pasteboard &p) { EXPECT_EQ(p.image().size(), QSize(5, 2)); }, "a JPEG decodes" },
        { "image/bmp", encoded(picture, "BMP"),
            [](const Pasteboard &p) { EXPECT_EQ(p.image().size(), QSize(5, 2)); }, "a BMP decodes" },
        { "text/plain", word.toUtf8(), [&](const Pasteboard &p) { EXPECT_EQ(p.string(), word); },
            "charset-less text" },
        { "UTF8_STRING", word.toUtf8(), [&](const Pasteboard &p) { EXPECT_EQ(p.string(), word); },
            "the X11 UTF-8 target" },
        { "text/html", html.toUtf8(),
            [&](const Pasteboard &p) {
                EXPECT_EQ(QString::fromUtf8(p.dataForPasteboardType(PasteboardType::kFlatRTFD)), html);
            },
            "HTML without a mark" },
        { "text/html", utf16leWithMark(html),
            [&](const Pasteboard &p) {
                EXPECT_EQ(QString::fromUtf8(p.dataForPasteboardType(PasteboardType::kFlatRTFD)), html);
            },
            "HTML in UTF-16 with a mark reads the same" },
        { "text/uri-list", uriList,
            [&](const Pasteboard &p) {
                EXPECT_EQ(p.files(), (QList<Pasteboard::File> { { a, 7 }, { b, 11 } }));
            },
            "a uri-list gives two files with their sizes" },
        { "audio/mpeg", QByteArray("ID3\x03\x00", 5),
            [](const Pasteboard &p) { EXPECT_TRUE(p.containsPasteboardTypes({ PasteboardType::kAudio })); },
            "audio/mpeg is audio" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Made anew for each case: its destructor ends xclip and waits for the clipboard to be
        // given up before the next offer begins.
        XclipOffer offer(c.target, c.bytes);
        ASSERT_TRUE(offer.isReady()) << "the change count sees the other program take the clipboard";
        // Runs while the offer is alive, because an X11 owner hands out its bytes only when asked.
        c.check(*Pasteboard::generalPasteboard());
    }
}

TEST(PasteboardX11, TheChangeCountFollowsBothSides)
{
    ASSERT_TRUE(xclipUsable()) << "needs an X server and xclip";
    Pasteboard *board = Pasteboard::generalPasteboard();
    {
        // The braces set the life of this offer: our write takes the clipboard from an xclip that
        // is still running, and the destructor then ends it without waiting for a change.
        XclipOffer offer("text/plain", "theirs");
        ASSERT_TRUE(offer.isReady()) << "another program's write is counted";
        EXPECT_EQ(board->string(), "theirs");
        // Read after the other program's write was counted, so passing it takes a further change.
        const int before = board->changeCount();
        board->setString("ours");
        EXPECT_TRUE(changeCountPasses(before)) << "our write is counted";
    }
    QProcess xclip;
    // By now the offering xclip has ended, so the answer must come from this process. It also
    // shows that a plain setString() can be fetched under the X11 target UTF8_STRING.
    xclip.start("xclip", { "-selection", "clipboard", "-t", "UTF8_STRING", "-o" });
    while (!xclip.waitForFinished(20))
        QCoreApplication::processEvents();
    EXPECT_EQ(xclip.readAllStandardOutput(), QByteArray("ours"));
}
