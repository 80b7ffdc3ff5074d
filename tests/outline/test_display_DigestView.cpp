// The card's note page in a real web view on an X display: the page loads from the card's folder
// with only its bundled scripts, draws the note with its comments, places its parts where the view
// can read them, and what comments bring runs nothing and reaches nothing. Run with
// VL_KEEP_TEST_HOME=1 to keep the shot (its path is printed).
#include "model/ModelTestSupport.h"
#include "support/FakeNoteEditability.h"
#include "support/HostWidgetShot.h"
#include "support/ShotChecks.h"
#include "support/WaitUntil.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "outline/DigestView.h"
#include "outline/DigestViewNeighbor.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebView.h"

#include <QBuffer>
#include <QTcpServer>
#include <QWindow>

#include <iostream>

namespace {
// Upper limit handed to waitUntil throughout: 20 seconds. The page draws in its own time, so the
// tests poll for a state instead of sleeping for a fixed while.
constexpr int kWaitMs = 20000;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Encodes a plain picture in memory. Format_RGB32 has no alpha, so the colour stays opaque over
// whatever the page paints behind it. The buffer writes straight into `bytes`, which is declared
// first and so outlives it.
QByteArray pngBytes(const QColor &color, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Records each callback by name instead of acting on it. The first test expects the list to stay
// empty: an entry would mean that showing the note had set off one of these actions.
class Neighbour : public DigestViewNeighbor
{
public:
    void prevPage() override { calls << s("prevPage"); }
    void nextPage() override { calls << s("nextPage"); }
    void noteOperation() override { calls << s("noteOperation"); }
    void startNoteEditMode(const QVariantMap &) override { calls << s("startNoteEditMode"); }
    QStringList calls;
};

} // namespace

class DigestViewDisplay : public modeltest::StoreTest
{
protected:
    // Files the data under its own MD5 and returns that hash, which is what a comment then carries
    // in its `paint` or `audio` field to name the media.
    QString addMedia(const QByteArray &data)
    {
        const QString md5 = DataMD5Hex(data);
        insert(s("Media"), { { s("md5"), md5 }, { s("data"), data } });
        return md5;
    }
    vltest::FakeNoteEditability editability;
};

TEST_F(DigestViewDisplay, ThePageDrawsTheNoteAndNothingACommentBringsRunsOrReachesOut)
{
    // An ASSERT and not a skip: on another platform the test fails at once with the hint, before
    // it builds a window that it could not photograph.
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    // Stands in for the network. Listening without a port number lets the system choose a free
    // one, and the address built from it goes into the rich comment's image.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString remote = s("http://127.0.0.1:%1/x.png").arg(server.serverPort());
    const QString picture = addMedia(pngBytes(QColor(200, 30, 30), 160, 60));
    // Both kinds of quote, a backslash and a closing script tag: each could end a string or a
    // script block early if the id were pasted into the page unescaped. The part lookups below use
    // this same id, so they also show that it comes through whole.
    const QString noteId = s("q'\"\\</script>");
    const QString formula = s("<p>area <span class=\"math-tex\">\\(x^2\\)</span></p>");
    // Five comments, counted from 0: plain text, rich text, formula, picture, audio. The rich one
    // tries three ways out: a script that changes the location, a remote image whose error handler
    // does the same, and a relative delNote link. Adding or removing a comment here changes the
    // expected 5 and the offsets 4 and 5 below.
    auto note = store::recordCast<CvBookNote>(insert(s("BookNote"),
        { { s("noteid"), noteId }, { s("topicid"), s("T1") }, { s("notetitle"), s("Quiet title") },
            { s("highlight_text"), s("Vellum quinces judge the foxes") }, { s("startpage"), 1 },
            { s("endpage"), 2 },
            { s("notes"),
                QVariantList { QVariantMap { { s("type"), CvBookNote::kTextNote },
                                   { s("text"), s("plain words #tag") } },
                    QVariantMap { { s("type"), CvBookNote::kHtmlNote }, { s("text"), s("bad") },
                        { s("html"),
                            s("<p>rich <script>location='corvane://corvane/events/delNote/x/0/'</script>"
                              "<img src='%1' onerror=\"location='corvane://corvane/events/delNote/x/0/'\"/>"
                              "<a href='/events/delNote/x/0/'>rel</a></p>")
                                .arg(remote) } },
                    QVariantMap {
                        { s("type"), CvBookNote::kHtmlNote }, { s("html"), formula }, { s("text"), s("f") } },
                    QVariantMap { { s("type"), CvBookNote::kPaintNote }, { s("paint"), picture },
                        { s("size"), QSizeF(160, 60) } },
                    QVariantMap {
                        { s("type"), CvBookNote::kAudioNote }, { s("audio"), addMedia("sound") } } } } }));
    ASSERT_TRUE(tool()->savedb());

    ui::HostWidget host;
    host.resize(700, 700);
    host.window()->setBackgroundColor(Qt::white);
    auto card = std::make_shared<DigestView>(QRectF(0, 0, 700, 700), false);
    host.window()->addSubview(card);
    Neighbour neighbour;
    card->setNeighborDelegate(&neighbour);
    host.show();
    // windowHandle() is null until the native window exists, so it is tested before isExposed().
    ASSERT_TRUE(
        vltest::waitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }, kWaitMs));
    ASSERT_TRUE(card->webView());
    card->setNotes({ note });
    card->refresh();
    // The page reports how many comments it has drawn through this mirrored value. Until it does,
    // toInt() on the missing value gives 0 and the wait goes on; it ends at exactly 5.
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return card->webView()->mirrorValue(DigestView::kDrawnMirror).toInt() == 5; }, kWaitMs))
        << "the page draws the five comments";
    EXPECT_EQ(card->webView()->url().scheme(), "corvane");
    // A null value means that the page has reported no error. It is read after the drawing is
    // finished, so a script that failed while drawing would already show.
    EXPECT_TRUE(card->webView()->mirrorValue(DigestView::kErrorMirror).isNull()) << "no script error";

    // The parts are placed, whatever the note id holds.
    ASSERT_TRUE(vltest::waitUntil([&] { return card->noteOffset(noteId, 4).has_value(); }, kWaitMs));
    // Index 1 is the title and index 2 the excerpt. The rects are read after the last comment has
    // an offset, when the page has reported its layout.
    const QRectF title = card->itemRectOfIndex(1);
    EXPECT_GT(title.height(), 0);
    // One unit of slack for fractional layout: a title ending at 50.5 above an excerpt starting at
    // 50 still passes, as 50.5 < 51.
    EXPECT_LT(title.bottom(), card->itemRectOfIndex(2).top() + 1) << "the title above the excerpt";
    EXPECT_FALSE(card->noteOffset(noteId, 5)) << "no sixth comment";
    // An index with no part behind it gives the empty rect, so callers can tell it from a placed
    // part by its height.
    EXPECT_EQ(card->itemRectOfIndex(9), QRectF());

    // What the page shows: the words, the red picture comment and the trash icons.
    QImage shot;
    // Counts pixels near the picture's colour (200, 30, 30). The limits leave room around it for
    // scaling and smoothed edges, while black text and white paper both fail them.
    auto redPixels = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += qRed(p) > 180 && qGreen(p) < 60 && qBlue(p) < 60;
            }
        return n;
    };
    // The result is dropped on purpose. `shot` keeps the last snapshot, so after a timeout the
    // picture is still saved and the checks below then say which part is missing.
    vltest::waitUntil(
        [&] {
            shot = card->webView()->snapshot();
            return !shot.isNull() && vltest::darkPixels(shot, shot.rect()) > 300 && redPixels(shot) > 1000;
        },
        kWaitMs);
    const QString path = QString::fromStdString(vltest::makeTempDir("card-shot")) + "/digest-card.png";
    ASSERT_TRUE(shot.save(path));
    std::cout << "card shot: " << path.toStdString() << std::endl;
    EXPECT_GT(vltest::darkPixels(shot, shot.rect()), 300) << "the note's words show";
    // At full size the picture covers 160 x 60 = 9600 pixels, so 1000 still passes if it is drawn
    // much smaller.
    EXPECT_GT(redPixels(shot), 1000) << "the picture comment shows";

    // Nothing of the rich comment ran, acted or fetched.
    QCoreApplication::processEvents();
    // The server never takes a connection off its queue, so one made at any time during the test
    // would still be pending here. The event loop has just run to let a late one arrive.
    EXPECT_FALSE(server.hasPendingConnections()) << "nothing fetched from the network";
    EXPECT_EQ(note->notes().size(), 5) << "no comment deleted";
    EXPECT_TRUE(neighbour.calls.isEmpty());
    // The card was given a plain pointer, and `neighbour` is declared after the card, so it is
    // destroyed first. Clearing the pointer keeps the card from holding a dead one.
    card->setNeighborDelegate(nullptr);
}

// The card's map picture is drawn from the store file, so the notes are saved first. When that save
// fails the user is told and no picture is drawn (one of the stored map would be kept for the
// changed note); the store holds the notes as they were, never a part of the failed save.
TEST_F(DigestViewDisplay, AMapCardAfterAFailedSaveTellsTheUserAndDrawsNoStalePicture)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    // Collects the failed commits in place of a message to the user, so that a case can count
    // them.
    struct Alerts : CommitFailureHost
    {
        void commitFailed(const CommitResult &result) override { shown.append(result); }
        QList<CommitResult> shown;
    } alerts;
    // The host is set for the whole process and `alerts` is a local, so it has to be taken back at
    // the end of the test.
    EditCommit::setFailureHost(&alerts);
    // The two ids in `mindlinks`, parted by a bar, make C1 and C2 the children, which gives the
    // card a map to draw.
    auto parent = store::recordCast<CvBookNote>(insert(s("BookNote"),
        { { s("noteid"), s("P") }, { s("topicid"), s("T1") }, { s("notetitle"), s("Parent") },
            { s("mindlinks"), s("C1|C2") } }));
    for (const char *id : { "C1", "C2" })
        insert(s("BookNote"),
            { { s("noteid"), s(id) }, { s("topicid"), s("T1") }, { s("notetitle"), s("stored") } });
    // Puts the title "stored" on disk for both children. This is the state that the failing case
    // must find again.
    ASSERT_TRUE(tool()->savedb());

    ui::HostWidget host;
    host.resize(700, 700);
    auto card = std::make_shared<DigestView>(QRectF(0, 0, 700, 700), false);
    host.window()->addSubview(card);
    host.show();
    ASSERT_TRUE(
        vltest::waitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }, kWaitMs));
    ASSERT_TRUE(card->webView());

    struct Case
    {
        const char *why;
        bool fails;
        QString onDisk;
        int alerts;
        int renders;
    };
    // The order matters. The failing case expects "stored" on disk, which holds only until the
    // second case has written "saved". Running that one second also shows that the same card
    // recovers after a failure.
    const Case cases[] = {
        { "the store fails at the second row written", true, s("stored"), 1, 0 },
        { "the store writable again", false, s("saved"), 0, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        alerts.shown.clear();
        // Changes the titles in memory and leaves them unsaved: the save under test is the one
        // that the card makes when it is refreshed.
        for (const char *id : { "C1", "C2" })
            tool()->getNoteFromId(s(id))->setNotetitle(c.fails ? s("unsaved") : s("saved"));
        // Shared, because the injector keeps its own copy of the pointer and may outlive this pass
        // of the loop. A new counter for each case starts at 0.
        auto updates = std::make_shared<int>(0);
        if (c.fails)
            main()->coordinator()->setFaultInjector([updates](const QByteArray &sql) {
                // Returning true makes the statement fail. The && counts only UPDATEs: the first
                // gives 1 and passes, the second gives 2 and fails. By then one row has been
                // written, so the store has something to roll back.
                return sql.trimmed().toUpper().startsWith("UPDATE") && ++*updates == 2;
            });
        // The card's count runs on across the cases, so each one compares with its own starting
        // value.
        const int rendersBefore = card->thumbnailRenders();
        card->setNotes({ parent });
        card->refresh();
        // Ends on either outcome, an alert or a new picture, so the wrong one shows up in the
        // counts below and not as a timeout.
        ASSERT_TRUE(vltest::waitUntil(
            [&] { return !alerts.shown.isEmpty() || card->thumbnailRenders() > rendersBefore; }, kWaitMs))
            << "the card loads its map";
        main()->coordinator()->setFaultInjector({});
        EXPECT_EQ(alerts.shown.size(), c.alerts) << "the user is told of a failure, only then";
        EXPECT_EQ(card->thumbnailRenders() - rendersBefore, c.renders);
        for (const char *id : { "C1", "C2" }) {
            // Read from the store, not from the live note, which in the failing case still says
            // "unsaved". Both children are checked, since a half-kept save would show in just one
            // of them.
            const auto stored = noteOnDisk(s(id));
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->stringValue("notetitle"), c.onDisk) << id << ": the whole change or none of it";
        }
    }
    EditCommit::setFailureHost(nullptr);
}

TEST_F(DigestViewDisplay, TheTitlePromptIsSetInFromTheCardsEdgeLikeTheExcerpt)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    // No `notetitle` is given, so the title's place shows the prompt.
    auto note = store::recordCast<CvBookNote>(insert(s("BookNote"),
        { { s("noteid"), s("N1") }, { s("topicid"), s("T1") },
            { s("highlight_text"), s("Vellum quinces judge the foxes") }, { s("startpage"), 1 },
            { s("endpage"), 2 } }));
    ASSERT_TRUE(tool()->savedb());

    // A card narrower than 640 points has no page margin of its own: only the title's and the
    // excerpt's insets keep the words off the edge.
    ui::HostWidget host;
    host.resize(500, 400);
    host.window()->setBackgroundColor(Qt::white);
    auto card = std::make_shared<DigestView>(QRectF(0, 0, 500, 400), false);
    host.window()->addSubview(card);
    host.show();
    ASSERT_TRUE(
        vltest::waitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }, kWaitMs));
    ASSERT_TRUE(card->webView());
    card->setNotes({ note });
    card->refresh();
    // The rect of an unplaced part is empty, so a height above 0 means that the page has reported
    // its layout.
    ASSERT_TRUE(vltest::waitUntil([&] { return card->itemRectOfIndex(2).height() > 0; }, kWaitMs));
    // Rounds outwards, so that ink on a fractional edge stays inside the band.
    const QRect title = card->itemRectOfIndex(1).toAlignedRect();
    ASSERT_GT(title.height(), 0);
    // The leftmost inked pixel of a band (the prompt is drawn pale: anything off white counts).
    const auto firstInk = [](const QImage &shot, const QRect &band) {
        // -1 stands for no ink found. The band is clipped to the shot because pixel() needs valid
        // coordinates; if nothing is left, the loops do not run and -1 is returned.
        int first = -1;
        const QRect inside = band & shot.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 215 && (first < 0 || x < first))
                    first = x;
        return first;
    };
    QImage shot;
    int titleInk = -1;
    // A snapshot may come before the prompt is painted, so it is taken again until ink is found.
    // The shot is saved before the result is asserted, which leaves a picture to look at after a
    // timeout.
    vltest::waitUntil(
        [&] {
            shot = card->webView()->snapshot();
            titleInk = shot.isNull() ? -1 : firstInk(shot, title);
            return titleInk >= 0;
        },
        kWaitMs);
    const QString path = QString::fromStdString(vltest::makeTempDir("card-title")) + "/digest-title.png";
    ASSERT_TRUE(shot.save(path));
    std::cout << "card shot: " << path.toStdString() << std::endl;
    ASSERT_GE(titleInk, 0) << "the prompt shows";
    // The card starts at x = 0, so the column found is itself the inset. Together the two limits
    // accept columns 8 to 20.
    EXPECT_GE(titleInk, 8) << "the prompt is set in from the card's edge";
    EXPECT_LE(titleInk, 20) << "about as far as the excerpt's words (its border and padding)";
}
