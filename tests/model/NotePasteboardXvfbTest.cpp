// What the desktop clipboard offers other applications for a copied note, read back with xclip
// the way another X client sees it.
#include "ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The test puts an item on the general pasteboard and has xclip, a separate process, ask the X
// server what is on offer. That checks the conversion to MIME types, which reading the pasteboard
// back in this process would not show.
class NotePasteboardTest : public modeltest::StoreTest
{
protected:
    // The MIME targets offered (X11 atoms without a "/" are the toolkit's own conversions).
    QStringList offeredMimeTypes()
    {
        QProcess xclip;
        // TARGETS asks the owner for its list of formats instead of the data itself.
        xclip.start(QStandardPaths::findExecutable(QStringLiteral("xclip")),
            { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                QStringLiteral("TARGETS"), QStringLiteral("-o") });
        // The clipboard owner is this process: keep its event loop running while xclip asks.
        modeltest::pumpUntil([&] { return xclip.state() == QProcess::NotRunning; });
        QStringList types;
        for (const QByteArray &line : xclip.readAllStandardOutput().split('\n')) {
            // This also drops the empty piece that follows the last line break. If xclip printed
            // nothing, the result is an empty list, which fails the comparison.
            if (line.contains('/'))
                types.append(QString::fromUtf8(line.trimmed()));
        }
        types.sort();
        return types;
    }
};

TEST_F(NotePasteboardTest, ClipboardOffersExactlyTheTypesTheFlagsAskFor)
{
    // With another platform plugin the pasteboard would not reach the X clipboard, and xclip would
    // see nothing of it.
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"))
        << "needs an X server (make test runs this under Xvfb)";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        << "xclip is not installed";
    auto n = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"),
        { { QStringLiteral("noteid"), QStringLiteral("N1") },
            { QStringLiteral("notetitle"), QStringLiteral("Title") } }));
    const QString link = QStringLiteral("application/x-vellorance-note-link");
    // Expected with each item, even the cut item, whose one type is the link.
    const QString list = QStringLiteral("application/x-vellorance-pasteboard-items");
    struct Case
    {
        QVariantMap item;
        QStringList mimes;
        const char *why;
    };
    // The items run from most to fewest types on the same clipboard, so a type left over from the
    // item before would fail the next case.
    const Case cases[] = {
        { n->pasteboardItemForCopy(),
            { link, list, QStringLiteral("text/html"), QStringLiteral("text/plain"),
                QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/rtf") },
            "copy: link, text and rich text as HTML and RTF" },
        { n->pasteboardItemRtf(CvBookNote::RichText::Omit),
            { link, list, QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8") },
            "no rich text" },
        { n->pasteboardItemForCut(), { link, list }, "cut: the link alone" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ui::Pasteboard::generalPasteboard()->setItems({ c.item });
        QStringList expected = c.mimes;
        expected.sort();
        EXPECT_EQ(offeredMimeTypes(), expected);
    }
}

} // namespace
