// The outline row's menu and its commands over the fixture store: which pictures the menu shows
// for a note by whether it may be edited, the outline's filter and order and the clipboard (each
// item told by the picture it draws), where the menu points, when a click edits instead, and what
// the commands store or ask of the panes that answer them.
#include "OutlineFixture.h"

#include "base/views/CvThemeColors.h"
#include "base/views/CvUILabel.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapNotifications.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/PopupMenuStyle.h"
#include "platform/uikit/Window.h"
#include "support/FakeNoteEditability.h"
#include "support/FakeOutlineTitleEditor.h"
#include "support/FakeStudyWorkspace.h"

#include <QCoreApplication>

using namespace outlinetest;

namespace {

// Opens the menu of an outline row and runs its commands on a table in a window. The fixture
// records the notifications that the commands post, and moves both clocks by hand, so that delays
// are tested without waiting. Menu items are told apart by comparing their pictures with a set
// drawn the same way. A test builds the rows with initTemplate(), gets a selected row on screen
// through cellOf() and then works on that cell, fetching it anew after the rows are rebuilt.
enum class Clipboard { Empty, Text, CutNote };

// The pictures the menu may show, drawn as the row draws them.
QHash<QString, QImage> menuPictures()
{
    // The tint has to be the one the menu uses, since pictures are matched pixel by pixel and
    // another color would match nothing.
    const QColor tint = CvThemeColors::menuIconTint();
    QHash<QString, QImage> pictures;
    for (const char *name : { "card50", "micro50", "tag50", "merge50", "unmerge50", "IndentLeft50",
             "IndentRight50", "active_directory50", "google50", "trash50", "paste50", "copy50" }) {
        pictures.insert(QString::fromLatin1(name),
            ui::Image::imageNamed(QString::fromLatin1(name)).imageWithTintColor(tint).qimage());
    }
    // Drawn by the cell and not loaded by name, so it goes in under a name of its own.
    pictures.insert(QStringLiteral("palette"), DigestTableViewCell::getPaletteImage(false).qimage());
    return pictures;
}

// The menu's items as the names of the pictures they draw, or their titles.
QStringList itemNames(const ui::PopupMenu &menu)
{
    // Drawn once, at the first call, and kept, so it holds only while the theme's colors stay the
    // same.
    static const QHash<QString, QImage> pictures = menuPictures();
    QStringList names;
    for (const ui::PopupMenu::Item &item : menu.items()) {
        if (!item.title.isEmpty()) {
            names.append(item.title);
            continue;
        }
        // A picture not in the set stays "?", so an unexpected item shows up in the compared list
        // and isn't dropped.
        QString name = QStringLiteral("?");
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
            // Compares the pixels, not the identity of the image. At most one name can match,
            // because the menu test first checks that all pictures differ.
            if (it.value() == item.image.qimage())
                name = it.key();
        }
        names.append(name);
    }
    return names;
}

// Observes the commands' notifications for the length of one test and puts the shared state it
// touches, such as the clipboard, clock and translator, back at the end.
class OutlineRowMenuTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
        // With the clock in manual mode, time stands still until advance() is called.
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(time);
        QCoreApplication::installTranslator(&texts);
        // Window and table have the same origin and size, so all rows of a short outline are in
        // view.
        window = std::make_shared<ui::Window>(QRectF(0, 0, 500, 900));
        table = outline();
        table->setFrame(QRectF(0, 0, 500, 900));
        window->addSubview(table);
        // The general pasteboard is shared by the whole process, and what an earlier test left
        // there would add a paste item.
        ui::Pasteboard::generalPasteboard()->setItems({});
        auto &center = fnd::NotificationCenter::defaultCenter();
        for (const QString &name : { notif::kNoteEditCommand, notif::kOpenBookDigestView, notif::kDragToNote,
                 notif::kResearchOnWeb, notif::kRefreshAfterDBChange, mindmap::kUpdateFromFocusChanged }) {
            // Each notification adds one entry to both lists, so infos[i] belongs to posted[i] as
            // long as both are cleared together.
            observers.append(center.addHandler(name, nullptr, [this, name](const fnd::Notification &n) {
                posted.append(name);
                infos.append(n.userInfo());
            }));
        }
    }
    void TearDown() override
    {
        // The handlers hold a pointer to this fixture, so they go first, before closing the menu
        // and the views can post anything more.
        for (const auto id : std::as_const(observers))
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        ui::PopupMenu::dismissShownMenu(false);
        // The title editor is a local of the test and is already gone by now, so the table must
        // not keep its pointer.
        table->setTitleEditor(nullptr);
        ui::Pasteboard::generalPasteboard()->setItems({});
        table.reset();
        window.reset();
        QCoreApplication::removeTranslator(&texts);
        ui::AnimationClock::shared().setManual(false);
        OutlineTest::TearDown();
    }
    // The shown row of note `id` (laid out, selected), or null.
    DigestTableViewCell *cellOf(const QString &id)
    {
        table->layoutIfNeeded();
        for (int i = 0; i < table->infoLst().size(); ++i) {
            if (table->infoLst()[i]->note->noteid() != id)
                continue;
            // Turns the index in the flat row list into section and row: index 5 in a section that
            // starts at 3 is row 2.
            const int section = table->findSection(i);
            const ui::IndexPath path { section, i - table->sectionLst().value(section).offset };
            // Some items depend on the selection, such as merging the children of an open parent,
            // so the row is selected as it would be after a click.
            table->setSelIndexPath(path, true);
            table->scrollToRowAtIndexPath(path, ui::TableView::ScrollPosition::Middle, false);
            // Scrolling only moves the content; the layout after it gives the row its cell,
            // without which the lookup below would answer null.
            table->layoutIfNeeded();
            return dynamic_cast<DigestTableViewCell *>(table->cellForRowAtIndexPath(path));
        }
        return nullptr;
    }
    // A rectangle on the middle of a row's label, in the outline.
    QRectF onText(const ui::View &label) const
    {
        // The label's center is taken into the table's coordinates, the ones openMenuAtRect()
        // expects, with one point added on each side.
        const QPointF c = label.convertPointTo(label.bounds().center(), table.get());
        return QRectF(c - QPointF(1, 1), QSizeF(2, 2));
    }
    void advance(double seconds)
    {
        // Moves both clocks by the same amount: the animation clock to a new time in seconds, the
        // other by milliseconds, so 0.9 adds 900. Moving just one would pull delays and timestamps
        // apart.
        time += seconds;
        ui::AnimationClock::shared().advanceTo(time);
        fnd::Clock::advance(qint64(seconds * 1000));
    }

    Texts texts;
    // Says whether notes may be edited; the menu test switches it for each case.
    vltest::FakeNoteEditability editability;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DigestTableView> table;
    double time = 100;
    QList<int> observers;
    // Names of the notifications received, in the order they were posted.
    QStringList posted;
    QList<QVariantMap> infos;
};

} // namespace

TEST_F(OutlineRowMenuTest, TheMenuOffersWhatTheNoteTheOutlineAndTheClipboardAllow)
{
    const QStringList edit { "card50", "micro50", "palette", "tag50" };
    const QStringList indent { "IndentLeft50", "IndentRight50" };
    struct Case
    {
        const char *why;
        QString note;
        bool editable;
        QString filter;
        int sortType;
        Clipboard clipboard;
        QStringList items;
    };
    // The whole list is compared, order included. Indenting is missing under a filter but stays in
    // a sorted list, while paste needs the unsorted tree. A note that can't be edited loses
    // palette, tags, indenting and trash and gains the copy item.
    const Case cases[] = {
        { "an editable note with an excerpt: everything but paste", "c1", true, {}, 0, Clipboard::Empty,
            edit + indent + QStringList { "google50", "trash50", "Focus" } },
        { "not editable: comment, voice, look-up, copy to a notebook", "c1", false, {}, 0, Clipboard::Empty,
            { "card50", "micro50", "google50", "copy50", "Focus" } },
        { "not editable in a sorted list: the notebook item too", "c1", false, {}, 1, Clipboard::Text,
            { "card50", "micro50", "active_directory50", "google50", "copy50", "Focus" } },
        { "filtered: no indenting", "c1", true, "apple", 0, Clipboard::Empty,
            edit + QStringList { "google50", "trash50", "Focus" } },
        { "sorted: the notebook item, no paste", "c1", true, {}, 1, Clipboard::Text,
            edit + indent + QStringList { "active_directory50", "google50", "trash50", "Focus" } },
        { "text on the clipboard: paste", "c1", true, {}, 0, Clipboard::Text,
            edit + indent + QStringList { "google50", "trash50", "paste50", "Focus" } },
        { "a cut note on the clipboard is no paste", "c1", true, {}, 0, Clipboard::CutNote,
            edit + indent + QStringList { "google50", "trash50", "Focus" } },
        { "the selected open parent: merge children; its title is a question to look up", "p1", true, {}, 0,
            Clipboard::Empty,
            edit + QStringList { "merge50" } + indent + QStringList { "google50", "trash50", "Focus" } },
    };
    // The pictures are checked before the menus: if two were alike or one were empty, the names
    // given to menu items would mean nothing.
    const QHash<QString, QImage> pictures = menuPictures();
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        ASSERT_FALSE(it.value().isNull()) << it.key().toStdString();
        // Drawn on the menu's light ground, a picture's strokes stand out from it.
        const QColor ground = ui::PopupMenuStyle::fromPalette(ui::Palette::current()).background;
        int strokes = 0;
        for (int y = 0; y < it.value().height(); ++y)
            for (int x = 0; x < it.value().width(); ++x) {
                // Counts pixels that are more than half opaque and differ from the background by
                // over 100 of 255 gray levels. More than 20 are needed for the picture to count as
                // visible.
                const QColor c = it.value().pixelColor(x, y);
                strokes += c.alphaF() > 0.5 && qAbs(qGray(c.rgb()) - qGray(ground.rgb())) > 100;
            }
        EXPECT_GT(strokes, 20) << it.key().toStdString() << " shows on the menu";
        // Compares with the entries before this one only, so each pair is compared once and none
        // with itself.
        for (auto other = pictures.cbegin(); other != it; ++other)
            ASSERT_NE(it.value(), other.value())
                << it.key().toStdString() << " looks like " << other.key().toStdString();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // All cases share one table and one clipboard, so each sets editability, clipboard, filter
        // and sort type anew, or the settings of the case before would remain.
        editability.editable = c.editable;
        ui::Pasteboard *clipboard = ui::Pasteboard::generalPasteboard();
        if (c.clipboard == Clipboard::Text)
            clipboard->setString(QStringLiteral("pasted words"));
        else if (c.clipboard == Clipboard::CutNote)
            clipboard->setItems({ tool()->getNoteFromId("c2")->pasteboardItemForCut() });
        else
            clipboard->setItems({});
        table->setSearchText(c.filter);
        table->setSortType(c.sortType);
        // Rebuilds the rows for the new filter and order, so the cell is fetched after it and not
        // kept from the case before.
        table->initTemplate();
        DigestTableViewCell *cell = cellOf(c.note);
        ASSERT_TRUE(cell);
        const auto menu = cell->createMenuForNote(cell->note());
        EXPECT_EQ(itemNames(*menu), c.items);
    }
}

TEST_F(OutlineRowMenuTest, ASecondClickWithinASecondOfTheMenuClosingEditsTheTitleHalfASecondLater)
{
    QStringList edited;
    // Writes down which note's title was to be edited and opens no editor.
    vltest::FakeOutlineTitleEditor titleEditor(
        [&](DigestTableView &, const DigestTableView::TitleEdit &edit) {
            edited.append(edit.note->noteid());
        });
    table->setTitleEditor(&titleEditor);
    table->initTemplate();
    DigestTableViewCell *cell = cellOf("p1");
    ASSERT_TRUE(cell);
    const QRectF title = onText(*cell->noteLabel());

    cell->openMenuAtRect(title);
    ASSERT_TRUE(ui::PopupMenu::shownMenu()) << "the first click opens the menu";
    // The second is counted from this closing, not from the click that opened the menu.
    ui::PopupMenu::dismissShownMenu(false);
    advance(0.9);
    cell->openMenuAtRect(title);
    EXPECT_FALSE(ui::PopupMenu::shownMenu()) << "a second click on text within 1 s edits instead";
    // Together the two steps make exactly half a second: after 0.499 nothing may have happened,
    // and the last 0.001 has to start the editing.
    advance(0.499);
    EXPECT_TRUE(edited.isEmpty());
    advance(0.001);
    EXPECT_EQ(edited, QStringList { "p1" });

    // Well past the second, so this click counts as a first one again.
    advance(2);
    cell->openMenuAtRect(title);
    EXPECT_TRUE(ui::PopupMenu::shownMenu()) << "later, a click opens the menu again";
}

TEST_F(OutlineRowMenuTest, TheMenuPointsAtTheRowsVisiblePartUnlessTheRowNearlyFillsTheOutline)
{
    // At 900 the row leaves more than 100 of the outline free, so the menu points at the row. At
    // 120 even the lowest row, 58 high, leaves only 62, so it points at the clicked spot.
    for (const qreal height : { 900.0, 120.0 }) {
        SCOPED_TRACE(height);
        table->setFrame(QRectF(0, 0, 500, height));
        table->initTemplate();
        DigestTableViewCell *cell = cellOf("c1");
        ASSERT_TRUE(cell);
        const QRectF clicked = onText(*cell->highlightView());
        cell->openMenuAtRect(QRectF(clicked.left(), clicked.top(), 1, 1));
        ASSERT_TRUE(ui::PopupMenu::shownMenu());
        ui::PopupMenu::dismissShownMenu(false);
        // Without this pause the click of the second round would come within a second of the
        // closing and edit instead of opening the menu.
        advance(2);
        const QRectF visible = cell->convertRectTo(cell->bounds(), table.get()).intersected(table->bounds());
        const QRectF expected = table->bounds().height() - visible.height() > 100
            ? visible
            : QRectF(clicked.left(), clicked.top(), 1, 1);
        // The rectangle is kept in window coordinates and can still be read after the menu has
        // closed.
        EXPECT_EQ(cell->lastContextMenuRect(), table->convertRectTo(expected, window.get()));
    }
}

TEST_F(OutlineRowMenuTest, FocusOpensTheNoteShowsItsChildrenAsRootsAndIsOneUndoStep)
{
    table->initTemplate();
    DigestTableViewCell *cell = cellOf("c3");
    ASSERT_TRUE(cell);
    // The note has to start out closed, or the later checks could not tell that focusing opens it
    // and undo closes it.
    ASSERT_TRUE(tool()->getNoteFromId("c3")->mindclose());
    cell->focusCurrentNote();

    // A notebook without options reads as an empty id, the same as one without focus.
    const auto focusOf = [this] {
        return tool()
            ->getTopicFromId("T1")
            ->options()
            .value_or(QVariantMap {})
            .value("FocusNoteId")
            .toString();
    };
    EXPECT_EQ(focusOf(), "c3");
    EXPECT_FALSE(tool()->getNoteFromId("c3")->mindclose()) << "the focused note is open";
    EXPECT_EQ(shown(*table), QStringList { "d3" }) << "its children are the roots";
    EXPECT_TRUE(posted.contains(mindmap::kUpdateFromFocusChanged));
    EXPECT_TRUE(posted.contains(notif::kRefreshAfterDBChange));
    // Reads the notebook as stored and not the one in memory, so a focus that was set but not
    // saved fails.
    const auto onDisk = store::recordCast<CvTopic>(topicOnDisk("T1"));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->options().value_or(QVariantMap {}).value("FocusNoteId").toString(), "c3") << "saved";

    // A single undo has to take back both changes, the focus and the opening of the note.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(focusOf(), "");
    EXPECT_TRUE(tool()->getNoteFromId("c3")->mindclose());
}

TEST_F(OutlineRowMenuTest, AddCommandsGoToTheOpenCardEditorAtOnceElseOpenTheNoteFirst)
{
    struct Case
    {
        const char *why;
        StudyDisplayMode mode;
        bool cardEditor;
        bool opens;
    };
    // Only side by side and a card editor together let the command run at once; if either is
    // missing, the note has to be opened.
    const Case cases[] = {
        { "side by side with a card editor: at once", StudyDisplayMode::SideBySide, true, false },
        { "side by side without one: open the note first", StudyDisplayMode::SideBySide, false, true },
        { "the notebook alone: open the note first", StudyDisplayMode::NotebookOnly, true, true },
    };
    table->initTemplate();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Made inside the loop, so each case has its own workspace, which is gone before the next
        // one is made.
        vltest::FakeStudyWorkspace workspace(c.mode);
        host.cardEditor = c.cardEditor;
        DigestTableViewCell *cell = cellOf("c1");
        ASSERT_TRUE(cell);
        for (const char *command : { "EditAddText", "EditAddPicture", "EditAddVoice", "EditAddEvernote" }) {
            SCOPED_TRACE(command);
            // Both lists are emptied for each command, so index 0 is what this command posted
            // first.
            posted.clear();
            infos.clear();
            cell->doCommand(QString::fromLatin1(command));
            // Gives a request that is posted with a short delay the time to arrive before the
            // lists are compared.
            advance(0.1);
            // The edit command is posted first in both cases. Where the note must be opened, it
            // says with nodelay false that it has to wait, and the request to open follows.
            const QStringList expected = c.opens
                ? QStringList { notif::kNoteEditCommand, notif::kOpenBookDigestView }
                : QStringList { notif::kNoteEditCommand };
            ASSERT_EQ(posted, expected);
            EXPECT_EQ(infos[0].value("command").toString(), command);
            EXPECT_EQ(infos[0].value("nodelay").toBool(), !c.opens);
            if (c.opens)
                EXPECT_EQ(infos[1].value("noteid").toString(), "c1");
        }
    }
}

TEST_F(OutlineRowMenuTest, TheLookUpTellsTheLanguageOfTheNoteAndGivesItsOtherText)
{
    struct Case
    {
        const char *why;
        const char *excerpt;
        const char *comment;
        const char *language;
    };
    const Case cases[] = {
        { "English", "The weather is lovely today and we are going to the beach.", "A sunny day out", "en" },
        { "German", "Heute ist das Wetter schön und wir gehen an den Strand.", "Ein schöner Tag", "de" },
        { "Chinese, cut to two letters", "今天天气很好，我们和朋友们一起去海边。", "很好", "zh" },
    };
    // Numbers the notes w0, w1 and w2, so each case has a note of its own.
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The texts are decoded as UTF-8, because the German and Chinese ones hold characters
        // outside ASCII.
        auto n = note(QStringLiteral("w%1").arg(made++), 30,
            { { "highlight_text", QString::fromUtf8(c.excerpt) },
                { "notes_text", QString::fromUtf8(c.comment) } });
        // Needs only the note, so no table or cell is built in this test.
        const DigestTableViewCell::LookUp lookUp = DigestTableViewCell::lookUpOf(*n);
        EXPECT_EQ(lookUp.text, QString::fromUtf8(c.excerpt));
        EXPECT_EQ(lookUp.language, c.language);
        // The excerpt and the comment one a line: without the excerpt, the comment.
        EXPECT_EQ(lookUp.otherText, QString::fromUtf8(c.comment));
    }
}

TEST_F(OutlineRowMenuTest, PasteCopyToAndLookUpReachTheirPanesAndNothingWithoutWhatTheyNeed)
{
    // A note with a comment alone (no title, which would be a question, nor excerpt), in no book.
    note("loose", 31, { { "notes_text", "Loose words" } });
    table->initTemplate();
    DigestTableViewCell *cell = cellOf("c1");
    ASSERT_TRUE(cell);
    cell->pasteToNote();
    ASSERT_EQ(posted, QStringList { notif::kDragToNote });
    // The very note object the row shows is passed on, not a copy or just its id.
    EXPECT_EQ(infos[0].value("note").value<std::shared_ptr<CvBookNote>>(), cell->note());
    EXPECT_EQ(ui::DragInfo::pasteboard(infos[0]), ui::Pasteboard::generalPasteboard())
        << "handed on in the form a drop's pasteboard has, which the reader reads";

    cell->copyNoteTo();
    // The host records what it is asked to choose a notebook for, so no chooser has to open.
    ASSERT_EQ(host.chooser.size(), 1);
    EXPECT_EQ(host.chooser[0].topicid, "T1") << "the outline's notebook";
    // With an empty list this reads as a null note and fails the comparison instead of reading
    // past the end.
    EXPECT_EQ(host.chooser[0].notes.value(0).value<std::shared_ptr<CvBookNote>>(), cell->note());

    posted.clear();
    cell->goWikiNote();
    // This note has an excerpt, so there is something to look up, and one request goes out.
    EXPECT_EQ(posted, QStringList { notif::kResearchOnWeb });

    DigestTableViewCell *titled = cellOf("loose");
    ASSERT_TRUE(titled);
    posted.clear();
    // The look-up has neither title nor excerpt to work with, and the jump to the excerpt has no
    // book to open, so both have to do nothing.
    titled->goWikiNote();
    titled->gotoHighlight();
    // Time for a delayed request to show itself; checked at once, the list might be empty only
    // because nothing had arrived yet.
    advance(0.2);
    EXPECT_TRUE(posted.isEmpty()) << posted.join(' ').toStdString();
}
