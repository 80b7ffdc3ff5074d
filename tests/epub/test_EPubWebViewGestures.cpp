// Taps, double taps and the book's pictures on a real book page: what reaches the reader, the card
// a double tap opens, the photo list of a chapter folder, the photo browser at the tapped picture
// and where closing it goes, and picture addresses that lead out of the book opening nothing.
#include "EpubPageTestSupport.h"
#include "epub/EPubWebView.h"
#include "epub/EpubPictureList.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Used only as the book of the note stored in the highlight test; the chapter itself is opened by
// its file path.
constexpr const char *kTapBook = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
const QString kTapTopic = QStringLiteral("T1");

// Stands in for the reader: each callback stores its arguments, so a test can check afterwards
// what the view asked for. The lists keep every call, while the plain members keep just the latest
// one.
class TapReader : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    void webViewTap(EPubWebView &, const QPointF &point) override { taps.append(point); }
    // Only b.JPG has a page that shows it. That answer comes back through webViewOpenLinkWithPath
    // when the browser closes, which is why the test expects c2.xhtml with the file name as the
    // anchor.
    QString webViewFindImage(EPubWebView &, const QString &fileName) override
    {
        return fileName == "b.JPG" ? QStringLiteral("c2.xhtml") : QString();
    }
    void webViewOpenLinkWithPath(EPubWebView &, const QString &path, const QString &anchor) override
    {
        opened = { path, anchor };
    }
    // Nothing else assigns `held`, and it is a strong reference, so it is empty after a close only
    // if the view calls this again with an empty pointer.
    void holdPhotoBrowser(const std::shared_ptr<ui::PhotoBrowser> &browser) override { held = browser; }
    void setLastEpubPictureViewed(const QString &path) override { lastPicture = path; }
    QString currTopicId() const override { return kTapTopic; }

    std::vector<bool> loads;
    QList<QPointF> taps;
    std::pair<QString, QString> opened;
    std::shared_ptr<ui::PhotoBrowser> held;
    QString lastPicture;
};

class EPubGestures : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        insert(entity::kTopic, { { attr::kTopicid, kTapTopic } });
        ASSERT_TRUE(tool()->savedb());
        folder = dir.filePath(QStringLiteral("OEBPS"));
        // All six files hold the same PNG bytes whatever their suffix, so a listing can tell them
        // apart by name alone. Of these, a.png and b.JPG are the ones expected in every list, and
        // c.svg only when it is the picture opened.
        for (const char *name : { "a.png", "b.JPG", "media_0123456789abcdef0123456789abcdef.png",
                 ".hidden.png", "__x.gif", "c.svg" })
            webtest::writeFile(folder + "/" + name, vltest::solidPng(QSize(8, 8), Qt::blue));
        // The link's own path lies in the chapter folder but its target lies outside the book, so
        // an address check on the path text alone would let it through.
        QFile::link(QStringLiteral("/etc/hostname"), folder + "/linked.png");
        chapter = folder + "/c.xhtml";
        // The ids name the cases. The book's root is one level above OEBPS, so `out` climbs past
        // it with four steps up, and `abs` ignores the chapter's folder altogether. The fixed 60
        // by 60 size gives pictures that cannot load a box whose centre can be tapped.
        webtest::writeFile(chapter,
            "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
            "<title>t</title></head><body>"
            "<p id='p0'>Alpha beta gamma delta epsilon.</p>"
            "<p><img id='b' src='b.JPG' width='60' height='60'/> <img id='svg' src='c.svg' width='60' "
            "height='60'/> "
            "<img id='out' src='../../../../etc/passwd' width='60' height='60'/> "
            "<img id='abs' src='/etc/passwd' width='60' height='60'/> "
            "<img id='missing' src='gone.png' width='60' height='60'/> "
            "<img id='link' src='linked.png' width='60' height='60'/></p></body></html>");
        view = std::make_shared<EPubWebView>(QRectF(0, 0, 800, 600));
        view->setControllerThatObserves(&reader);
        // The root is the temporary folder, not OEBPS: this is the border that picture addresses
        // are measured against.
        view->setBookFolder(dir.path());
        view->setPageLayout(0);
    }
    // An open browser is closed while the reader is still attached, so its closing callbacks have
    // somewhere to go. The view is then detached and released before the base class takes the
    // store down.
    void TearDown() override
    {
        if (view->photoBrowser())
            view->photoBrowser()->close();
        view->setControllerThatObserves(nullptr);
        view.reset();
        modeltest::StoreTest::TearDown();
    }
    bool load() { return epubtest::loadChapter(*view, reader.loads, chapter); }
    QVariant inPage(const QString &script) { return epubtest::inPage(*view, script); }
    // The page answers with a JSON pair in viewport coordinates, which the tests hand to the view
    // unchanged as a tap point. An answer that is no array reads as (0, 0).
    QPointF centreOf(const QString &id)
    {
        const QJsonArray r = QJsonDocument::fromJson(
            inPage("JSON.stringify((function () { var b = document.getElementById('" + id
                + "').getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })())")
                .toString()
                .toUtf8())
                                 .array();
        return { r[0].toDouble(), r[1].toDouble() };
    }

    QTemporaryDir dir;
    QString folder;
    QString chapter;
    TapReader reader;
    std::shared_ptr<EPubWebView> view;
    vltest::FakeCoachingCounters coaching;
    vltest::FakeNoteEditability editability;
};

} // namespace

TEST_F(EPubGestures, AChapterFolderListsItsPicturesInWalkOrderWithoutNotePicturesHiddenFilesOrLinks)
{
    QStringList walked;
    // QDirIterator promises no sorted order, so the expected order is taken from a walk of the
    // same folder instead of being written out as a fixed list.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString name = QFileInfo(path).fileName();
        if (name == "a.png" || name == "b.JPG")
            walked.append(path);
    }
    const EpubPictureList::Pictures found = EpubPictureList::picturesAround(folder + "/b.JPG");
    EXPECT_EQ(found.paths, walked);
    EXPECT_EQ(found.startIndex, walked.indexOf(folder + "/b.JPG"));

    // Three paths are a.png, b.JPG and the svg itself; opened from b.JPG, the same folder gives
    // two.
    const EpubPictureList::Pictures svg = EpubPictureList::picturesAround(folder + "/c.svg");
    EXPECT_EQ(svg.paths.size(), 3) << "the svg shows when it is the picture opened";
    EXPECT_EQ(svg.paths.at(svg.startIndex), folder + "/c.svg");
    // The folder `empty` is never created, so this covers a walk that finds nothing to list.
    EXPECT_TRUE(EpubPictureList::picturesAround(dir.filePath("empty/x.png")).paths.isEmpty());
}

TEST_F(EPubGestures, ADoubleTapOnAPictureOpensTheBrowserAtItAndClosingGoesToItsPage)
{
    ASSERT_TRUE(load());
    view->doubleTapRecognized(centreOf("b"));
    ASSERT_TRUE(view->photoBrowser());
    EXPECT_EQ(reader.held.get(), view->photoBrowser()) << "the study board holds it";
    EXPECT_FALSE(view->photoBrowser()->isGridShown());
    EXPECT_EQ(view->photos().at(view->photoBrowser()->currentIndex()), folder + "/b.JPG");
    // The expectations follow without a wait, so closing has to report the page and the last
    // picture, and drop both references to the browser, before it returns.
    view->photoBrowser()->close();
    EXPECT_EQ(reader.opened, std::make_pair(QStringLiteral("c2.xhtml"), QStringLiteral("b.JPG")));
    EXPECT_EQ(reader.lastPicture, folder + "/b.JPG");
    EXPECT_FALSE(view->photoBrowser());
    EXPECT_FALSE(reader.held);

    // A second browser from the same page shows that closing the first one left the view ready to
    // open another.
    view->doubleTapRecognized(centreOf("svg"));
    ASSERT_TRUE(view->photoBrowser());
    EXPECT_EQ(view->photos().at(view->photoBrowser()->currentIndex()), folder + "/c.svg");
    view->photoBrowser()->close();
}

TEST_F(EPubGestures, PictureAddressesLeadingOutOfTheBookOpenNothing)
{
    ASSERT_TRUE(load());
    for (const char *id : { "out", "abs", "missing", "link" }) {
        SCOPED_TRACE(id);
        view->doubleTapRecognized(centreOf(QString::fromLatin1(id)));
        EXPECT_FALSE(view->photoBrowser());
        EXPECT_FALSE(reader.held);
    }
    // Called directly, without a tap or a page element, so the path check must also hold inside
    // viewPicture.
    EXPECT_FALSE(view->viewPicture("/etc/passwd", false));
    // This path begins with the book folder's own text, yet it resolves to a file beside that
    // folder. Comparing prefixes before resolving the dots would accept it.
    EXPECT_FALSE(view->viewPicture(dir.filePath("OEBPS/../../outside.png"), false));
    view->doubleTapRecognized(QPointF(790, 590)); // nothing there
    EXPECT_FALSE(view->photoBrowser());
}

TEST_F(EPubGestures, ADoubleTapOnAHighlightOpensItsCardAndTapsOnItReachNoReader)
{
    // Positions are a node path, a bar and a character offset. "Alpha " takes offsets 0 to 5, so 6
    // up to but not including 16 covers "beta gamma".
    auto note = epubtest::storeNote({ .topic = kTapTopic,
        .book = QString::fromLatin1(kTapBook),
        .start = "0/0|6",
        .end = "0/0|16",
        .text = "beta gamma",
        .page = 1 });
    view->setBookNotes({ note });
    ASSERT_TRUE(load());
    // The marks may be drawn after the load is reported, so the tap point can be measured only
    // once the page has at least one span for the note.
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return inPage("noteMarks('" + note->noteid() + "').length").toInt() > 0; }, 30000));
    const QPointF mark = [&] {
        const QJsonArray r = QJsonDocument::fromJson(
            inPage("JSON.stringify((function () { var b = noteMarks('" + note->noteid()
                + "')[0].getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })())")
                .toString()
                .toUtf8())
                                 .array();
        return QPointF(r[0].toDouble(), r[1].toDouble());
    }();

    QVariantMap card;
    // The handler writes into the local `card`, so it is removed right after the tap, before that
    // variable can go out of scope. The card must therefore be posted while doubleTapRecognized
    // runs.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kPopupEditNote, nullptr, [&](const fnd::Notification &n) { card = n.userInfo(); });
    view->doubleTapRecognized(mark);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(card.value("note").value<std::shared_ptr<CvBookNote>>(), note);
    EXPECT_TRUE(card.value("autoAddText").toBool());
    EXPECT_FALSE(view->photoBrowser());

    // Level with the paragraph's centre but 200 to the right, to keep clear of the highlight near
    // the start of the line.
    const QPointF text = centreOf("p0") + QPointF(200, 0);
    struct Case
    {
        const char *why;
        std::function<void()> before;
        QPointF at;
        bool reaches;
    } const cases[] = {
        { "a tap on a highlight is the page's", [] {}, mark, false },
        { "a tap on text reaches the reader", [] {}, text, true },
        { "a tap just after a menu closed only closed it",
            [&] {
                // The menu is shown and dismissed immediately before the tap, which puts the tap
                // inside the 0.2 s after closing.
                auto menu = std::make_shared<ui::PopupMenu>(QList<ui::PopupMenu::Item> { { "x", [] {} } });
                ui::Window window(QRectF(0, 0, 400, 400));
                menu->showAtPoint({ 100, 100 }, &window);
                menu->dismissAnimated(false);
            },
            text, false },
        { "a tap while text is selected keeps the selection",
            [&] {
                // Selects "Alpha", offsets 0 to 5 of the text in front of the highlight. Nothing
                // clears this selection again, so this case has to stay last.
                inPage("(function () { var t = document.getElementById('p0').firstChild, r = "
                       "document.createRange(); "
                       "r.setStart(t, 0); r.setEnd(t, 5); window.getSelection().removeAllRanges(); "
                       "window.getSelection().addRange(r); })()");
                // The view learns of the page's selection with a delay; tapping earlier would
                // still find it empty.
                vltest::waitUntil([&] { return !view->isSelectionEmpty(); }, 30000);
            },
            text, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The condition never holds, so this is a plain 250 ms pause that keeps one case's menu
        // from swallowing the next case's tap.
        vltest::waitUntil([] { return false; }, 250); // past the last menu's 0.2 s
        reader.taps.clear();
        c.before();
        view->tapRecognized(c.at);
        EXPECT_EQ(!reader.taps.isEmpty(), c.reaches);
    }
}
