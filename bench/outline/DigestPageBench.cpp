// The card's note page with 200 comments of every kind (plain text, rich text, a formula, a
// picture, a recording; 40 of each) until the page reports them drawn, against the same drawn
// page written beforehand as a static file and loaded into a bare web view of the same size, in
// one run. Ours loads the page from the card's folder, hands it the note list and waits for the
// page to draw it; the formula pictures were rendered once before timing and are read from the
// folder, as on every later load; loads alternate with a note one comment shorter, so each waits
// for its own count. Goal: within 2 times the static page (ratio at most 2); the
// program prints the ratio and whether it holds. Its own main: the web set-up runs before the
// QApplication exists.
#include "base/MD5Additions.h"
#include "base/views/NoteEditability.h"
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/RichRenderHandoff.h"
#include "outline/DigestView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"
#include "tests/support/PngBytes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kComments = 200;
constexpr double kGoal = 2.0;
const QRectF kFrame(0, 0, 700, 900);
double g_ratio = 0;

// A store in a temporary folder with one note of 200 comments, its picture and recording as
// media records.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    std::shared_ptr<CvBookNote> note;
    std::shared_ptr<CvBookNote> shorter;

    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        const auto media = [&](const QByteArray &data) {
            const QString md5 = DataMD5Hex(data);
            auto record = context->insertNewObject(QStringLiteral("Media"));
            record->setValue(QStringLiteral("md5"), md5);
            record->setValue(QStringLiteral("data"), data);
            return md5;
        };
        const QString picture = media(vltest::solidPng(QSize(160, 60), QColor(200, 30, 30)));
        const QString sound = media(QByteArray(4096, '\1'));
        QVariantList items;
        for (int i = 0; items.size() < kComments; ++i) {
            items << QVariantMap { { QStringLiteral("type"), CvBookNote::kTextNote },
                { QStringLiteral("text"), QStringLiteral("Plain comment %1 with a #tag%1 in it").arg(i) } };
            items << QVariantMap { { QStringLiteral("type"), CvBookNote::kHtmlNote },
                { QStringLiteral("text"), QStringLiteral("Rich %1").arg(i) },
                { QStringLiteral("html"),
                    QStringLiteral("<p>Rich comment %1 with <b>bold</b> and <i>italic</i> words.</p>")
                        .arg(i) } };
            items << QVariantMap { { QStringLiteral("type"), CvBookNote::kHtmlNote },
                { QStringLiteral("text"), QStringLiteral("f") },
                { QStringLiteral("html"),
                    QStringLiteral("<p>area <span class=\"math-tex\">\\(x^%1\\)</span></p>").arg(i % 4 + 2) },
                { QStringLiteral("htmlSize"), QSizeF(300, 60) } };
            items << QVariantMap { { QStringLiteral("type"), CvBookNote::kPaintNote },
                { QStringLiteral("paint"), picture }, { QStringLiteral("size"), QSizeF(160, 60) } };
            items << QVariantMap { { QStringLiteral("type"), CvBookNote::kAudioNote },
                { QStringLiteral("audio"), sound } };
        }
        // A second note one comment shorter: the card alternates between the two, so each load
        // waits for its own count and never for the count the last load left behind.
        const auto makeNote = [&](const QString &id, const QVariantList &comments) {
            auto record = context->insertNewObject(QStringLiteral("BookNote"));
            record->setValue(QStringLiteral("noteid"), id);
            record->setValue(QStringLiteral("topicid"), QStringLiteral("T"));
            record->setValue(QStringLiteral("notetitle"), QStringLiteral("A note with many comments"));
            record->setValue(
                QStringLiteral("highlight_text"), QStringLiteral("Vellum quinces judge the foxes"));
            record->setValue(QStringLiteral("startpage"), 3);
            record->setValue(QStringLiteral("endpage"), 3);
            auto made = store::recordCast<CvBookNote>(record);
            made->setNotes(comments);
            return made;
        };
        note = makeNote(QStringLiteral("n1"), items);
        items.removeLast();
        shorter = makeNote(QStringLiteral("n2"), items);
        CvModelTool::sharedInstance()->savedb();
    }
};

// Every note may be changed (the reader pane answers this in the application).
class AllEditable : public NoteEditability
{
public:
    bool isNoteEditable(const CvBookNote *) const override { return true; }
};

int drawn(DigestView &card)
{
    return card.webView()->mirrorValue(DigestView::kDrawnMirror).toInt(-1);
}

struct Loaded : ui::WebViewDelegate
{
    bool done = false;
    void webViewDidFinishLoad(ui::WebView *) override { done = true; }
};

void BM_LoadCardPage(benchmark::State &state)
{
    Fixture fixture;
    AllEditable editable;
    NoteEditability::setCurrent(&editable);
    // Formula pictures come from the root's off-screen page in the application; here a plain
    // picture answers each request at once, and the card keeps it in its folder.
    auto &center = fnd::NotificationCenter::defaultCenter();
    const auto renderer
        = center.addHandler(notif::kRenderRichView, nullptr, [](const fnd::Notification &note) {
              const auto handoff = note.userInfo()
                                       .value(QStringLiteral("retImageDic"))
                                       .value<std::shared_ptr<RichRenderHandoff>>();
              QImage picture(300, 60, QImage::Format_ARGB32_Premultiplied);
              picture.fill(QColor(30, 30, 200));
              if (handoff)
                  handoff->deliver(picture);
          });
    // The page draws only while it is on screen.
    ui::HostWidget host;
    host.resize(kFrame.size().toSize());
    auto card = std::make_shared<DigestView>(kFrame, false);
    host.window()->addSubview(card);
    host.show();
    card->setNotes({ fixture.note });
    card->refresh();
    const char *wrong = nullptr;
    const auto check = [&](bool held, const char *failure) {
        if (!held && !wrong)
            wrong = failure;
    };
    check(vlbench::waitForPage([&] { return drawn(*card) == kComments; }),
        "the first load drew no 200 comments");
    // The formula pictures in place: the page's pictures (40 paintings, 40 formulas and the
    // icons) no longer growing.
    const auto drawnPage = [&] {
        return card->webView()->callAndWait(QStringLiteral("document.documentElement.outerHTML.toString"));
    };
    QString page = drawnPage();
    int last = -1, steady = 0;
    check(vlbench::waitForPage([&] {
        QDeadlineTimer pause(200);
        while (!pause.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        page = drawnPage();
        const int pictures = int(page.count(QStringLiteral("<img")));
        steady = pictures == last && pictures >= 2 * kComments / 5 ? steady + 1 : 0;
        last = pictures;
        return steady >= 3;
    }),
        "the formula pictures did not come");
    // The drawn page as a static file in the card's folder, its scripts left out.
    page.remove(QRegularExpression(QStringLiteral("<script\\b[^>]*>.*?</script>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption));
    check(page.count(QStringLiteral("tarnel-item")) >= kComments, "the static page lacks comments");
    const QDir folder(card->resourceFolder());
    const QString base = folder.filePath(QStringLiteral("static.html"));

    // The bare view lies under the card, as large, and like the card's view it lives across loads.
    auto bare = std::make_shared<ui::WebView>(kFrame);
    host.window()->insertSubview(bare, 0);
    Loaded loaded;
    bare->setDelegate(&loaded);

    int loads = 0;
    vlbench::againstReference(
        state,
        [&] {
            const bool longer = ++loads % 2 == 0;
            card->setNotes({ longer ? fixture.note : fixture.shorter });
            card->refresh();
            const int expected = longer ? kComments : kComments - 1;
            check(vlbench::waitForPage([&] { return drawn(*card) == expected; }),
                "a load drew not all its comments");
        },
        [&] {
            loaded.done = false;
            bare->loadHtmlString(QStringLiteral("<!DOCTYPE html>") + page, base);
            check(vlbench::waitForPage([&] { return loaded.done; }), "the static page did not load");
        },
        "static_page_ms");
    if (wrong)
        state.SkipWithError(wrong);
    g_ratio = state.counters["ratio"];
    bare->setDelegate(nullptr);
    bare->removeFromSuperview();
    card->removeFromSuperview();
    center.removeObserverById(renderer);
    NoteEditability::setCurrent(nullptr);
}

BENCHMARK(BM_LoadCardPage)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vlbench::runWebBenchmarks(argc, argv);
    const bool held = g_ratio > 0 && g_ratio <= kGoal;
    std::printf("LoadCardPage: %.2f times the static page (goal %.1f): %s\n", g_ratio, kGoal,
        held ? "held" : "MISSED");
    return held ? 0 : 1;
}
