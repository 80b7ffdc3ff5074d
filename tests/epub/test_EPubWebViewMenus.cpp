// The menus of a real book page: where the selection's popup menu opens and what it offers, the
// highlight mode's highlight in its place, the note menu's items by the note and the workspace, its
// colour rings and pictures, the editor commands, and the selected text copied, shared and spoken.
#include "EpubPageTestSupport.h"
#include "base/Localized.h"
#include "base/views/HighlightSwatchImages.h"
#include "epub/EPubWebView.h"
#include "epub/EUIWebView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "model/NoteColorRequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/FakeStudyPaneQuestions.h"
#include "support/FakeStudyWorkspace.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The book that both the stored notes and the ones MenuReader makes belong to.
constexpr const char *kMenuBook = "ffeeddccbbaa99887766554433221100";
// SetUp inserts the topic row with this id, and MenuReader reports it as the current topic, so
// notes, reader and store agree on one topic.
const QString kMenuTopic = QStringLiteral("T1");

// The name a colour swatch of the menus shows for colour queue slot `slot`.
QString swatchName(int slot)
{
    // The queue gives an untranslated title. It goes through localized() because the tests compare
    // it with the tool tips of the menu's items.
    return localized(HighlightColorQueue::menuItemTitle(slot).toUtf8().constData());
}

// The reader as far as the menus ask.
class MenuReader : public EPubWebViewDelegate
{
public:
    // Load results are kept in order, and load() hands this list to the helper that loads the
    // chapter.
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    bool webViewCanHighlight(EPubWebView &) override { return true; }
    // Makes the note in the shared model tool under the fixture's topic and book, placed on page
    // 1. A null from makeNote is passed on untouched.
    std::shared_ptr<CvBookNote> webViewNewBookNote(EPubWebView &, const QString &noteId) override
    {
        auto note
            = CvModelTool::sharedInstance()->makeNote(noteId, kMenuTopic, QString::fromLatin1(kMenuBook));
        if (note) {
            note->setStartpage(1);
            note->setEndpage(1);
        }
        return note;
    }
    QString currTopicId() const override { return kMenuTopic; }
    int highlightMode() const override { return mode; }
    bool browserShows() const override { return browser; }
    bool autoDictionaryMode() const override { return autoDictionary; }
    bool forumMode() const override { return forum; }
    bool isCurrentReader() const override { return current; }
    // Sets the flag that isCurrentReader() answers from, so a test can clear it, open a menu and
    // see whether the page claimed its reader.
    void becomeCurrentReader(EPubWebView &) override { current = true; }
    void speakText(const QString &text) override { spoken = text; }
    void presentReference(EPubWebView &, const QString &text, const QRectF &) override { lookedUp = text; }
    int noteMode() const override { return 1; }

    std::vector<bool> loads;
    // Tests change these switches between steps. The overrides read them on every call, so a
    // change takes effect without reloading the page.
    int mode = 0;
    bool browser = false;
    bool autoDictionary = false;
    bool forum = false;
    bool current = true;
    QString spoken;
    QString lookedUp;
};

// Fixture with a store, a one-chapter book on disk and a real page view of 800 by 600. Tests call
// load() first, then select text or store notes, and look at the one menu that PopupMenu reports
// as shown.
class EPubMenus : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // User defaults outlive a single test, and a quick-styles flag or colour queue left by
        // another test would change the note menu's items and rings. TearDown clears the same keys
        // again.
        for (const char *key : { "default_highlightStyle", "corvane_quickstyles", "corvane_colorqueue" })
            defaults().removeObjectForKey(QString::fromLatin1(key));
        insert(entity::kTopic, { { attr::kTopicid, kMenuTopic } });
        ASSERT_TRUE(tool()->savedb());
        chapter = dir.filePath(QStringLiteral("OEBPS/c.xhtml"));
        // The offsets used by the tests count characters in these paragraphs: in p0, 0 to 10 is
        // "Alpha beta" and 6 to 16 is "beta gamma"; in p1, 0 to 4 is "Zeta".
        webtest::writeFile(chapter,
            "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
            "<title>t</title></head><body>"
            "<p id='p0'>Alpha beta gamma delta epsilon.</p>"
            "<p id='p1'>Zeta eta theta iota kappa lambda.</p></body></html>");
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
        board = std::make_shared<ui::View>(QRectF(0, 0, 800, 600));
        window->addSubview(board);
        // The fake hands out this board as the workspace view, so it must exist before a menu or
        // command asks for it.
        questions.workspace = board.get();
        view = std::make_shared<EPubWebView>(QRectF(0, 0, 800, 600));
        // The view gets the plain address of a fixture member, so TearDown sets it back to null
        // before the view is released.
        view->setControllerThatObserves(&reader);
        view->setBookFolder(dir.path());
        view->setPageLayout(0);
    }
    void TearDown() override
    {
        // The shown menu is shared by the whole process, so one left open would be found by the
        // next test's menuShown(). It goes first, while the view that opened it still exists.
        ui::PopupMenu::dismissShownMenu(false);
        view->setControllerThatObserves(nullptr);
        view.reset();
        board->removeFromSuperview();
        for (const char *key : { "default_highlightStyle", "corvane_quickstyles", "corvane_colorqueue" })
            defaults().removeObjectForKey(QString::fromLatin1(key));
        // The base class goes last, so the view and board are gone before the store is taken down,
        // the reverse of the order in SetUp.
        modeltest::StoreTest::TearDown();
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }
    bool load() { return epubtest::loadChapter(*view, reader.loads, chapter); }
    // A note of the book over "Alpha", the chapter's first word.
    std::shared_ptr<CvBookNote> alphaNote(const QString &style = QStringLiteral("tarnel-annotation01"))
    {
        // A position is a path of child indexes, then a character offset after the bar. "0/0|0" to
        // "0/0|5" is the first paragraph's text node, characters 0 to 4, which is "Alpha"; a path
        // starting with 1 means the second paragraph.
        return epubtest::storeNote({ .topic = kMenuTopic,
            .book = QString::fromLatin1(kMenuBook),
            .start = "0/0|0",
            .end = "0/0|5",
            .style = style,
            .text = "Alpha",
            .page = 1 });
    }
    QVariant inPage(const QString &script) { return epubtest::inPage(*view, script); }
    // Text is selected, and the page answers that the selection spans `corners` ("x0,y0,x1,y1" in
    // the content's coordinates).
    void pageSelects(const QString &corners)
    {
        // The real selection comes first, because the replaced function supplies only the
        // geometry; the view still needs a selection that is not empty. The replacement stays in
        // the page until it is set again or the page is reloaded.
        select(0, 0, 10);
        inPage(QStringLiteral("currentSelectionCorners = function () { return '%1'; }").arg(corners));
    }
    void select(int p, int from, int to)
    {
        // The range is set on the paragraph's text node, so `from` and `to` count characters and
        // `to` is exclusive. Old ranges are removed first, since a selection that already holds a
        // range may ignore an added one.
        inPage(QStringLiteral("(function () { var t = document.getElementById('p%1').firstChild, "
                              "r = document.createRange(); r.setStart(t, %2); r.setEnd(t, %3); "
                              "var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); })()")
                   .arg(p)
                   .arg(from)
                   .arg(to));
        // The page reports its selection to the view asynchronously, so callers may use the view's
        // selection only after this wait.
        ASSERT_TRUE(vltest::waitUntil([&] { return !view->isSelectionEmpty(); }, 30000));
    }
    std::shared_ptr<ui::PopupMenu> menuShown()
    {
        // The wait's result is ignored on purpose: after 5 seconds without a menu the return value
        // is null, which callers check with ASSERT_TRUE.
        vltest::waitUntil([] { return ui::PopupMenu::shownMenu() != nullptr; }, 5000);
        return ui::PopupMenu::shownMenu();
    }
    QStringList names(const std::shared_ptr<ui::PopupMenu> &menu)
    {
        QStringList list;
        // Items shown as pictures, such as the swatches, are recognised by their tool tip; the
        // title counts only when there is no tip.
        for (const ui::PopupMenu::Item &item : menu->items())
            list.append(item.toolTip.isEmpty() ? item.title : item.toolTip);
        return list;
    }

    QTemporaryDir dir;
    QString chapter;
    // Declared before `view`, so it is destroyed after it.
    MenuReader reader;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> board;
    std::shared_ptr<EPubWebView> view;
    vltest::FakeCoachingCounters coaching;
    vltest::FakeNoteEditability editability;
    vltest::FakeStudyPaneQuestions questions;
    // Tests start side by side; the note menu test switches this to the document-only mode to see
    // the menu change.
    vltest::FakeStudyWorkspace workspace { StudyDisplayMode::SideBySide };
};

} // namespace

TEST_F(EPubMenus, TheSelectionMenuOpensBelowTheEndAboveTheStartOrAtTheCentre)
{
    ASSERT_TRUE(load());
    // Each case gives the start and end corners, the expected anchor and the side. With a view 800
    // wide, an end at x 790 is past 800 - 30 = 770, so the anchor becomes the centre (400, 300).
    // The side still follows the start's height: 200 down gives above, 50 down gives below, even
    // at the centre.
    const struct
    {
        const char *why;
        const char *corners;
        QPointF point;
        bool above;
    } cases[] = {
        { "a start 50 below the top has no room above: below the end", "100,50,300,80", { 300, 80 }, false },
        { "a start 200 down: above the start", "100,200,300,230", { 100, 200 }, true },
        { "a start within 30 of the left edge: the centre", "10,200,300,230", { 400, 300 }, true },
        { "an end within 30 of the right edge: the centre", "100,50,790,80", { 400, 300 }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Without this, menuShown() would return at once with the previous case's menu.
        ui::PopupMenu::dismissShownMenu(false);
        pageSelects(QString::fromLatin1(c.corners));
        view->uiWebView()->menuWillBeShown();
        const std::shared_ptr<ui::PopupMenu> menu = menuShown();
        ASSERT_TRUE(menu);
        // The anchor is read back as the centre of the rectangle the view keeps for its last
        // context menu.
        EXPECT_EQ(view->lastContextMenuRect().center(), c.point);
        EXPECT_EQ(view->uiWebView()->contextAtTop(), c.above);
        // The side flag alone does not prove where the menu landed, so its real frame must also
        // lie entirely above or below the anchor.
        const QRectF frame = ui::PopupMenu::shownMenuFrame();
        if (c.above)
            EXPECT_LE(frame.bottom(), c.point.y());
        else
            EXPECT_GE(frame.top(), c.point.y());
        EXPECT_EQ(names(menu).first(), localized("CopyHighlight")) << "copy comes first";
    }
}

TEST_F(EPubMenus, ASelectionScriptThatAnswersNothingShowsNoMenu)
{
    ASSERT_TRUE(load());
    // These are pasted in as JavaScript expressions, so the inner quotes make strings: nothing at
    // all, an empty text, too few numbers, words, and one value that is not a number.
    for (const char *answer : { "null", "''", "'1,2,3'", "'a,b,c,d'", "'1,2,3,NaN'", "undefined" }) {
        SCOPED_TRACE(answer);
        // Selecting again each round makes sure a missing menu is due to the answer and not to an
        // empty selection.
        select(0, 0, 10);
        inPage(QStringLiteral("currentSelectionCorners = function () { return %1; }")
                   .arg(QLatin1String(answer)));
        view->uiWebView()->menuWillBeShown();
        // A condition that is never true uses up the whole 400 ms, which gives a menu that should
        // not come the time to appear.
        vltest::waitUntil([] { return false; }, 400);
        EXPECT_FALSE(ui::PopupMenu::shownMenu());
    }
    // The last round's selection still stands, so the thrown error is the only thing that differs
    // from a usable page.
    inPage("currentSelectionCorners = function () { throw new Error('broken'); }");
    view->uiWebView()->menuWillBeShown();
    vltest::waitUntil([] { return false; }, 400);
    EXPECT_FALSE(ui::PopupMenu::shownMenu()) << "a script error shows nothing";
}

TEST_F(EPubMenus, TheMenuOffersTheEditMenusItemsThePageCanPerformAndMakesItsReaderCurrent)
{
    ASSERT_TRUE(load());
    ui::MenuController &edit = ui::MenuController::shared();
    // The edit menu is shared by the process, so its items are saved here and put back before the
    // first assertion that could end the test early.
    const QList<ui::MenuController::Item> before = edit.menuItems();
    edit.setMenuItems({ { "Speech", "speechText:" }, { "Paste", "pasteHighlight:" }, { "Wiki", "goWiki:" } });
    // Starts as not current, so the check below can only pass if opening the menu called
    // becomeCurrentReader().
    reader.current = false;
    pageSelects("100,200,300,230");
    view->uiWebView()->menuWillBeShown();
    const std::shared_ptr<ui::PopupMenu> menu = menuShown();
    edit.setMenuItems(before);
    ASSERT_TRUE(menu);
    // Copy leads, then the edit menu's items follow in their own order, leaving out those the page
    // cannot perform.
    EXPECT_EQ(names(menu), (QStringList { localized("CopyHighlight"), "Speech", "Wiki" }))
        << "paste is no selection command of a book page";
    EXPECT_TRUE(reader.current);

    // Speech reads the selection as it stands.
    menu->closeWithItemIndex(1);
    EXPECT_EQ(reader.spoken, "Alpha beta");
}

TEST_F(EPubMenus, HighlightModeMakesTheHighlightAndABlockedPageShowsNoMenu)
{
    ASSERT_TRUE(load());
    reader.mode = 1;
    select(0, 6, 16);
    // The same call that opens the selection menu in the other tests makes a highlight here,
    // because highlightMode() answers 1.
    view->uiWebView()->menuWillBeShown();
    ASSERT_TRUE(vltest::waitUntil([&] { return view->currNote() != nullptr; }, 10000));
    EXPECT_EQ(view->currNote()->highlight_text(), "beta gamma");
    vltest::waitUntil([] { return false; }, 300);
    // Whether the new note's own menu is up after 300 ms is left open. If one is, it must be the
    // note's menu and not the selection's.
    if (const std::shared_ptr<ui::PopupMenu> shown = ui::PopupMenu::shownMenu()) {
        EXPECT_FALSE(names(shown).contains(localized("CopyHighlight")))
            << "no selection menu in highlight mode";
        EXPECT_TRUE(names(shown).contains(localized("NoteMenuComment"))) << "only the new note's menu";
    }

    // The note's menu has to go first, or the check at the end would find it instead of proving
    // that nothing opened.
    ui::PopupMenu::dismissShownMenu(false);
    reader.mode = 0;
    reader.browser = true; // the page then performs nothing, not even copy
    select(1, 0, 4);
    // Asks for the menu directly at a point, skipping the corner script, so only the page's
    // inability to perform any item can keep it away.
    view->uiWebView()->onPopupContextMenu({ 300, 300 }, false);
    vltest::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(ui::PopupMenu::shownMenu());
}

TEST_F(EPubMenus, TheMenuWaitsWhileTheButtonIsHeldAndANewerRequestReplacesAPendingOne)
{
    ASSERT_TRUE(load());
    select(0, 0, 10);
    bool held = true;
    // The probe stands in for the mouse button. It captures `held` by reference, so changing the
    // variable is enough to release the button.
    view->uiWebView()->setLeftButtonProbe([&] { return held; });
    view->uiWebView()->onPopupContextMenu({ 200, 300 }, false);
    vltest::waitUntil([] { return false; }, 700);
    EXPECT_FALSE(ui::PopupMenu::shownMenu()) << "the drag goes on";
    // No second request is made: the one already pending must notice the release and open the menu
    // at its original point.
    held = false;
    ASSERT_TRUE(menuShown());
    EXPECT_EQ(view->lastContextMenuRect().center(), QPointF(200, 300));

    ui::PopupMenu::dismissShownMenu(false);
    // Both requests are made without waiting between them, so the first is still pending when the
    // second arrives. Point and side must both come from the second: (500, 400) and above.
    view->uiWebView()->onPopupContextMenu({ 200, 300 }, false);
    view->uiWebView()->onPopupContextMenu({ 500, 400 }, true);
    ASSERT_TRUE(menuShown());
    EXPECT_EQ(view->lastContextMenuRect().center(), QPointF(500, 400));
    EXPECT_TRUE(view->uiWebView()->contextAtTop());
}

TEST_F(EPubMenus, TheSelectedTextIsCopiedCleanedSharedAndLookedUpByItself)
{
    ASSERT_TRUE(load());
    select(0, 0, 10);
    view->copy();
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "Alpha beta");

    QVariantMap shared;
    // The lambda writes to a local variable, so the observer is removed before the test ends.
    // Removing it right after the call also shows that the notification is posted before
    // shareSelection() returns.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kShareNote, nullptr, [&](const fnd::Notification &n) { shared = n.userInfo(); });
    view->shareSelection(QStringLiteral("button"));
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(shared.value("items").toStringList(), QStringList { "Alpha beta" });
    EXPECT_EQ(shared.value("sender").toString(), "button");

    reader.autoDictionary = true;
    // With the automatic dictionary on, asking whether the command is possible answers no and
    // itself sets off the look-up, so this query has a side effect.
    EXPECT_FALSE(view->canPerformMenuAction("goDictionary:")) << "the look-up comes by itself";
    vltest::waitUntil([] { return false; }, 400);
    EXPECT_TRUE(reader.lookedUp.isEmpty()) << "not for a page view outside any pane";
    const auto pane = std::make_shared<ui::View>(QRectF(0, 0, 800, 600));
    // Having a parent view is what counts as being in a pane; nothing else about the view changes.
    pane->addSubview(view);
    // The query is repeated because the earlier one, made without a parent, led to no look-up. The
    // result then arrives a little later.
    EXPECT_FALSE(view->canPerformMenuAction("goDictionary:"));
    ASSERT_TRUE(vltest::waitUntil([&] { return reader.lookedUp == "Alpha beta"; }, 5000));
}

TEST_F(EPubMenus, TheNoteMenuFollowsTheNoteTheModeAndTheBoard)
{
    ASSERT_TRUE(load());
    // Quick styles add the four swatches, the fill and border items and the "less styles" item to
    // the note menu.
    defaults().setBool(true, QStringLiteral("corvane_quickstyles"));
    auto note = alphaNote();
    note->setHidden(true);
    // Sixteen items in menu order. A hidden note gets both the drag item and "show"; the list for
    // a visible note is derived from this one.
    const QStringList hiddenNote { localized("NoteMenuComment"), localized("NoteMenuCard"),
        localized("NoteMenuPalette"), localized("NoteMenuTags"), localized("Wiki"),
        localized("NoteMenuDelete"), localized("Drag"), localized("NoteMenuShow"), swatchName(0),
        swatchName(1), swatchName(2), swatchName(3), localized("NoteMenuFillBorder"),
        localized("NoteMenuFill"), localized("NoteMenuBorder"), localized("NoteMenuLessStyles") };
    EXPECT_EQ(names(view->createMenuForNote(note)), hiddenNote);
    note->setHidden(false);
    QStringList shown = hiddenNote;
    // A visible note loses the drag item, and "hide" takes the exact place of "show", so 16 items
    // become 15 and the order stays the same.
    shown.removeAll(localized("Drag"));
    shown.replace(shown.indexOf(localized("NoteMenuShow")), localized("NoteMenuHide"));
    EXPECT_EQ(names(view->createMenuForNote(note)), shown) << "15 items without the drag item";

    // The display mode and the read-only note change together, so the list shows their joint
    // effect: the mind map item appears, while tags, palette, delete, hiding and styles go.
    workspace.mode = StudyDisplayMode::DocumentOnly;
    editability.readOnlyNotes.insert(note.get());
    EXPECT_EQ(names(view->createMenuForNote(note)),
        (QStringList { localized("NoteMenuComment"), localized("NoteMenuCard"), localized("NoteMenuMindMap"),
            localized("Wiki") }));
}

TEST_F(EPubMenus, TheRingedSwatchFollowsTheLastStyleCommand)
{
    ASSERT_TRUE(load());
    defaults().setBool(true, QStringLiteral("corvane_quickstyles"));
    // With this queue slot n holds colour n, which lets `ringed` use a slot number as a colour
    // index.
    defaults().setObject(QVariantList { 0, 1, 2, 3 }, QStringLiteral("corvane_colorqueue"));
    auto note = alphaNote("tarnel-annotation01");
    auto other = epubtest::storeNote({ .topic = kMenuTopic,
        .book = QString::fromLatin1(kMenuBook),
        .start = "1/0|0",
        .end = "1/0|4",
        .style = "tarnel-annotation02",
        .text = "Zeta",
        .page = 1 });
    view->setBookNotes({ note, other });
    // Returns every slot whose item shows exactly the picture drawn with a ring. Being a list, it
    // would also reveal no ring or several, where a single number would not.
    auto ringed = [&](const std::shared_ptr<CvBookNote> &of) {
        QList<int> rings;
        const std::shared_ptr<ui::PopupMenu> menu = view->createMenuForNote(of);
        for (int slot = 0; slot < 4; ++slot) {
            const QString name = swatchName(slot);
            for (const ui::PopupMenu::Item &item : menu->items())
                if (item.toolTip == name
                    && item.image.qimage()
                        == HighlightSwatchImages::getColorImage(CvBookNote::colorFromIndex(slot), true)
                               .qimage())
                    rings.append(slot);
        }
        return rings;
    };
    EXPECT_EQ(ringed(note), QList<int> { 1 }) << "the note's own colour";
    EXPECT_EQ(ringed(other), QList<int> { 2 });
    // The style command works on the current note, so the page has to focus the note and the view
    // has to learn of it before setColorType().
    inPage("setFocusNote('" + note->noteid() + "')");
    ASSERT_TRUE(vltest::waitUntil([&] { return view->currNote() == note; }, 30000));
    // The command recolours `note`, yet the ring is then checked on `other`, whose own style is
    // colour 2, to show that the last command wins.
    view->setColorType(3);
    EXPECT_EQ(ringed(other), QList<int> { 3 }) << "the last style command's colour, whatever the note's";
}

TEST_F(EPubMenus, EditorCommandsActOnTheFocusedNote)
{
    ASSERT_TRUE(load());
    auto note = alphaNote();
    view->setBookNotes({ note });
    inPage("setFocusNote('" + note->noteid() + "')");
    ASSERT_TRUE(vltest::waitUntil([&] { return view->currNote() == note; }, 30000));
    QStringList posted;
    QVariantMap card;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // `name` is captured by value because the loop variable is gone when a notification arrives;
    // the lists are captured by reference and outlive the observers, which are removed at the end.
    for (const QString &name : { notif::kNoteEditCommand, notif::kPopupEditNote })
        center.addObserver(this, name, nullptr, [&, name](const fnd::Notification &n) {
            // Editor commands are recorded by their command text and the card by its notification
            // name, so one list shows both what was posted and in which order.
            posted.append(name == notif::kNoteEditCommand ? n.value("command").toString() : name);
            if (name == notif::kPopupEditNote)
                card = n.userInfo();
        });
    view->doCommand("EditAddText");
    EXPECT_EQ(posted, QStringList { "EditAddText" }) << "the command goes out at once";
    ASSERT_TRUE(vltest::waitUntil([&] { return posted.size() == 2; }, 5000));
    EXPECT_EQ(posted.last(), notif::kPopupEditNote) << "the card opens 0.2 s later";
    EXPECT_EQ(card.value("note").value<std::shared_ptr<CvBookNote>>(), note);

    posted.clear();
    view->doCommand("EditNothing");
    // The wait is twice the card's 0.2 s delay, so a delayed card from an unknown command would be
    // caught too.
    vltest::waitUntil([] { return false; }, 400);
    EXPECT_TRUE(posted.isEmpty());

    view->doCommand("EditCloneNote");
    // Cloning first asks for a target, and the fake records the request instead of opening a
    // chooser. The request must carry the current topic.
    ASSERT_EQ(questions.chooser.size(), 1);
    EXPECT_EQ(questions.chooser.first().topicid, kMenuTopic);
    center.removeObserver(this);
}

TEST(EpubMenuPictures, SwatchAndPalettePicturesPutDiscRingAndSectorsWhereTheyBelong)
{
    const ui::Image swatch = HighlightSwatchImages::getColorImage(RgbaColor { 0, 0, 1, 1 }, true);
    const QImage s = swatch.qimage().convertToFormat(QImage::Format_ARGB32);
    // Pixels per point, as the picture may be drawn at a higher scale than its 32 points: 64
    // pixels give k = 2, and the centre (16, 16) is read at pixel (32, 32).
    const qreal k = s.width() / 32.0;
    EXPECT_EQ(swatch.size(), QSizeF(32, 32));
    EXPECT_EQ(s.pixelColor(int(16 * k), int(16 * k)), QColor(0, 0, 255)) << "the disc";
    // The disc is pure blue with no red, so a strong red value near the top edge can only come
    // from the ring.
    EXPECT_GT(s.pixelColor(int(16 * k), int(1.5 * k)).red(), 200) << "the ring";
    EXPECT_EQ(s.pixelColor(0, 0).alpha(), 0);

    const QImage p
        = HighlightSwatchImages::getSectorPaletteImage(false).qimage().convertToFormat(QImage::Format_ARGB32);
    // Uses the swatch's scale, so both pictures must have the same size and scale for these points
    // to be right.
    auto at = [&](double x, double y) { return p.pixelColor(int(x * k), int(y * k)); };
    // Each point lies near the middle of its sector, with angles running clockwise from the right
    // around (16, 16). (16, 26) is at 90 degrees; (7.5, 11) is 8.5 left and 5 up, about 210;
    // (24.5, 11) is about 330.
    const QColor below = at(16, 26), left = at(7.5, 11), right = at(24.5, 11);
    EXPECT_TRUE(below.red() > below.green() && below.red() > below.blue()) << "red from 30 to 150 degrees";
    EXPECT_TRUE(left.green() > left.red() && left.green() > left.blue()) << "green from 150 to 270";
    EXPECT_TRUE(right.blue() > right.red() && right.blue() > right.green()) << "blue from 270 to 390";
    EXPECT_EQ(at(1, 1).alpha(), 0);
}

TEST_F(EPubMenus, NoteMenuCommandsActOnTheCurrentNoteOrOnTheNoteMadeAMomentAgo)
{
    ASSERT_TRUE(load());
    auto note = alphaNote();
    view->setBookNotes({ note });
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Keyed by notification name, so a repeated post replaces the earlier one and the latest
    // contents are what the checks read.
    QHash<QString, QVariantMap> posted;
    for (const QString &name :
        { notif::kChangeNoteColor, notif::kEditTagOfNote, notif::kGoMindMap, notif::kCreateDraggingAtPoint })
        center.addObserver(this, name, nullptr,
            [&, name](const fnd::Notification &n) { posted.insert(name, n.userInfo()); });
    const struct
    {
        const char *action;
        QString posts;
    } commands[] = {
        { "goPalette:", notif::kChangeNoteColor },
        { "editHashtags:", notif::kEditTagOfNote },
        { "goMindMap:", notif::kGoMindMap },
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.action);
        posted.clear();
        // An empty id clears the page's focus, so each command starts without a current note,
        // whatever the previous round left.
        inPage("setFocusNote('')");
        ASSERT_TRUE(vltest::waitUntil([&] { return view->currNote() == nullptr; }, 30000));
        // With no note to act on, the command is held back instead of dropped: nothing is posted
        // now, but the focus that follows releases it.
        view->performMenuAction(QString::fromLatin1(c.action));
        EXPECT_TRUE(posted.isEmpty()) << "no current note yet";
        inPage("setFocusNote('" + note->noteid() + "')"); // the page's new highlight, reconciled
        ASSERT_TRUE(vltest::waitUntil([&] { return posted.contains(c.posts); }, 5000));
        posted.clear();
        // Cleared and run again with the note still focused; no wait is used, since the
        // notification must be out when the call returns.
        view->performMenuAction(QString::fromLatin1(c.action));
        EXPECT_TRUE(posted.contains(c.posts)) << "with a current note at once";
    }
    view->performMenuAction("goPalette:");
    // The colour request is unpacked from the notification's map and must name exactly the focused
    // note.
    EXPECT_EQ(NoteColorRequest::fromMap(posted.value(notif::kChangeNoteColor)).notes, QList { note });
    view->performMenuAction("dragHighlight:");
    EXPECT_TRUE(posted.value(notif::kCreateDraggingAtPoint).value("cut").toBool());

    // The earlier value is read rather than assumed, so the check holds whichever way the toggle
    // goes. TearDown removes the key afterwards.
    const bool quick = defaults().boolForKey(QStringLiteral("corvane_quickstyles"));
    view->performMenuAction("toggleShortcut:");
    EXPECT_NE(defaults().boolForKey(QStringLiteral("corvane_quickstyles")), quick);
    center.removeObserver(this);
}
