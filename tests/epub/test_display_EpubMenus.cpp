// A book page's menus and pictures on a real X display, driven with xdotool: a dragged selection
// gets the popup menu at its end, a click on a highlight opens the note menu of pictures, and a
// double click on the book's picture opens the photo browser at it, which Escape closes. The shots
// go to $VL_JOURNEY_SHOTS.
#include "EpubPageTestSupport.h"
#include "base/Localized.h"
#include "epub/EPubWebView.h"
#include "model/CorvaneSchema.h"
#include "model/ModelTestSupport.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/HostWidgetShot.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The same id goes into the stored topic, the note and the reader's currTopicId, so the store and
// the page view deal with one notebook.
const QString kShownTopic = QStringLiteral("T1");

// Stands in for the book reader: it says yes to being visible and to highlighting, collects the
// load results that loadChapter is given, and keeps the photo browser it is handed.
class MenuDisplayReader : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    bool webViewCanHighlight(EPubWebView &) override { return true; }
    QString currTopicId() const override { return kShownTopic; }
    // Takes over whatever is passed, null included. Nothing else assigns held, so once it has been
    // set, the test's last check holds only if the view calls this again with a null browser.
    void holdPhotoBrowser(const std::shared_ptr<ui::PhotoBrowser> &browser) override { held = browser; }
    std::vector<bool> loads;
    std::shared_ptr<ui::PhotoBrowser> held;
};

class EpubMenusOnDisplay : public modeltest::StoreTest
{
protected:
    // The topic is saved before a note or a page refers to it. The chapter shows b.png only, while
    // a.png merely lies beside it in the folder, which the count of photos relies on later.
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        insert(entity::kTopic, { { attr::kTopicid, kShownTopic } });
        ASSERT_TRUE(tool()->savedb());
        chapter = dir.filePath(QStringLiteral("OEBPS/c.xhtml"));
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        webtest::writeFile(dir.filePath("OEBPS/a.png"), vltest::pngOf(picture));
        picture.fill(QColor(40, 40, 200));
        webtest::writeFile(dir.filePath("OEBPS/b.png"), vltest::pngOf(picture));
        webtest::writeFile(chapter,
            "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body>"
            "<p id='p0'>The first passage runs here in plain words.</p>"
            "<p id='p1'>A second passage follows it on the next line.</p>"
            "<p><img id='pic' src='b.png' width='120' height='80'/></p></body></html>");
    }
    // The popup goes first, then the view loses its delegate before it is released, so that its
    // end calls nothing on the reader. The view is still null when a test stops before showInHost.
    void TearDown() override
    {
        ui::PopupMenu::dismissShownMenu(false);
        if (view)
            view->setControllerThatObserves(nullptr);
        view.reset();
        modeltest::StoreTest::TearDown();
    }
    QRectF boxOf(const QString &script) { return epubtest::boxOf(*view, script); }
    static QStringList names(const ui::PopupMenu &menu)
    {
        // A tool tip wins over a title, so an item drawn as a picture can be compared by words
        // just like a text item.
        QStringList list;
        for (const ui::PopupMenu::Item &item : menu.items())
            list.append(item.toolTip.isEmpty() ? item.title : item.toolTip);
        return list;
    }

    QTemporaryDir dir;
    QString chapter;
    MenuDisplayReader reader;
    std::shared_ptr<EPubWebView> view;
    vltest::FakeCoachingCounters coaching;
    vltest::FakeNoteEditability editability;
};

} // namespace

TEST_F(EpubMenusOnDisplay, ASelectionsMenuANotesMenuAndThePhotoBrowser)
{
    // Characters 2 up to 16 of "A second passage follows it" are the 14 characters of "second
    // passage", so the offsets and the text agree. Changing the paragraph means changing all
    // three.
    auto note = epubtest::storeNote({ .topic = kShownTopic,
        .book = "0123456789abcdef0123456789abcdef",
        .start = "1/0|2",
        .end = "1/0|16",
        .style = "tarnel-annotation14",
        .text = "second passage",
        .page = 1 });
    ui::HostWidget host;
    auto root = std::make_shared<ui::ViewController>();
    host.window()->setRootViewController(root);
    view = epubtest::showInHost(host, QSize(800, 700), reader, dir.path(), { note });
    // The reader's edit menu items, as far as the page performs them.
    ui::MenuController &edit = ui::MenuController::shared();
    // The menu controller is shared by the whole process, so its items are remembered here and put
    // back as soon as the popup has come up with the test's two.
    const QList<ui::MenuController::Item> before = edit.menuItems();
    edit.setMenuItems({ { "Speech", "speechText:" }, { "Wiki", "goWiki:" } });
    edit.setImageForTitle("Speech", ui::Image::imageNamed("speaker50").qimage());
    edit.setImageForTitle("Wiki", ui::Image::imageNamed("google50").qimage());
    ASSERT_TRUE(epubtest::loadChapter(*view, reader.loads, chapter));
    // The picture is declared 80 high, so a box taller than 40 shows that the chapter is laid out
    // and its boxes can be used for aiming the mouse.
    ASSERT_TRUE(
        vltest::waitUntil([&] { return boxOf("document.getElementById('pic')").height() > 40; }, 20000));
    // The condition is never true, which makes this a plain pause of half a second; its result is
    // therefore not checked. The same form is used before the shots below.
    vltest::waitUntil([] { return false; }, 500); // painted

    // A drag over "first passage": the selection's menu comes up at its end, below it.
    const QRectF words = boxOf("(function () { var r = document.createRange(), t = "
                               "document.getElementById('p0').firstChild; r.setStart(t, 4); r.setEnd(t, 17); "
                               "return r; })()");
    // The range from 4 to 17 in the first paragraph is "first passage", 13 characters, the very
    // text the clipboard must hold further down. The drag arrives through the X server, so its
    // effects are polled for rather than expected at once.
    ASSERT_TRUE(epubtest::dragAcross(host, words));
    ASSERT_TRUE(vltest::waitUntil([&] { return view->selectionString().contains("passage"); }, 20000))
        << view->selectionString().toStdString();
    ASSERT_TRUE(vltest::waitUntil([] { return ui::PopupMenu::shownMenu() != nullptr; }, 20000));
    std::shared_ptr<ui::PopupMenu> menu = ui::PopupMenu::shownMenu();
    edit.setMenuItems(before);
    // The page's own copy item comes first, followed by the edit items in the order they were set.
    // The popup keeps its items although the controller's were just put back.
    EXPECT_EQ(names(*menu), (QStringList { localized("CopyHighlight"), "Speech", "Wiki" }));
    const QRectF frame = ui::PopupMenu::shownMenuFrame();
    EXPECT_GE(frame.top(), words.bottom() - 2) << "below the selection";
    // The check is loose sideways: with a selection ending at 200 and a menu 150 wide, a centre
    // between 50 and 350 passes.
    EXPECT_LT(qAbs(frame.center().x() - words.right()), frame.width()) << "at its end";
    vltest::waitUntil([] { return false; }, 300);
    ASSERT_TRUE(vltest::shootHost(host).save(epubtest::shotPath("epub-menus-selection.png")));

    // Its copy item puts the selected words on the clipboard the desktop reads.
    menu->closeWithItemIndex(0);
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-o" });
    ASSERT_TRUE(xclip.waitForStarted());
    // Under X the clipboard's owner hands out the text on request, and here the owner is this
    // process. Blocking until xclip ends would leave its request unanswered, so the wait has to
    // keep events going.
    ASSERT_TRUE(vltest::waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(QString::fromUtf8(xclip.readAllStandardOutput()), "first passage");

    // A click on the highlight: the note menu, a column of pictures.
    const QRectF marked = boxOf("noteMarks('" + note->noteid() + "')[0]");
    ASSERT_TRUE(epubtest::clickAt(host, marked.center()));
    // The selection's menu had three items, so asking for more than four cannot be met by that
    // one.
    ASSERT_TRUE(vltest::waitUntil(
        [] {
            const auto shown = ui::PopupMenu::shownMenu();
            return shown && shown->items().size() > 4;
        },
        20000));
    menu = ui::PopupMenu::shownMenu();
    // value(0) gives an empty string for an empty menu, so the check fails there instead of
    // reading past the end.
    EXPECT_EQ(names(*menu).value(0), localized("NoteMenuComment"));
    for (const ui::PopupMenu::Item &item : menu->items())
        EXPECT_FALSE(item.image.isNull()) << item.toolTip.toStdString();
    vltest::waitUntil([] { return false; }, 300);
    ASSERT_TRUE(vltest::shootHost(host).save(epubtest::shotPath("epub-menus-note.png")));
    // The note menu is taken down and given time to vanish, so that the double click lands on the
    // page and not on the menu.
    ui::PopupMenu::dismissShownMenu(false);
    vltest::waitUntil([] { return false; }, 300);

    // A double click on the picture: the photo browser at it; Escape closes it.
    ASSERT_TRUE(epubtest::clickAt(host, boxOf("document.getElementById('pic')").center(), 2));
    ASSERT_TRUE(vltest::waitUntil([&] { return view->photoBrowser() != nullptr; }, 20000));
    EXPECT_EQ(view->photos().value(view->photoBrowser()->currentIndex()), dir.filePath("OEBPS/b.png"));
    // Two photos although the chapter shows one: a.png counts as well. The check above therefore
    // also tells that the browser opened at the clicked picture and not at the other.
    EXPECT_EQ(view->photos().size(), 2);
    vltest::waitUntil([] { return false; }, 1500); // the sheet slid in and the picture loaded
    ASSERT_TRUE(vltest::shootHost(host).save(epubtest::shotPath("epub-menus-photos.png")));
    ASSERT_TRUE(epubtest::xdotool({ "key", "Escape" }));
    ASSERT_TRUE(vltest::waitUntil([&] { return view->photoBrowser() == nullptr; }, 20000));
    EXPECT_FALSE(reader.held);
}
