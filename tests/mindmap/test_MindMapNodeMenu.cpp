// The node menu and the map's named commands: which pictures the menu shows for a note by whether
// it may be edited, what it holds and the clipboard (each item told by the picture it draws), the
// delete item and its menu, the commands keys send, focusing the map on a node, and what the
// commands hand on to the panes that answer them.
#include "MindMapTapsFixture.h"

#include "base/views/CvThemeColors.h"
#include "base/views/HighlightSwatchImages.h"
#include "base/views/StudyWorkspaceState.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/PopupMenu.h"

using namespace mindmaptest;

namespace {

// The pictures the menu may show, drawn as the map draws them (the menu's text colour tinted by
// the theme).
QHash<QString, QImage> menuPictures()
{
    // The same tint as the menu's own pictures; with another colour the pixel comparison would
    // reject them.
    const QColor tint = CvThemeColors::menuIconTint();
    QHash<QString, QImage> pictures;
    for (const char *name : { "card50", "micro50", "tag50", "merge50", "unmerge50", "link50", "cut50",
             "google50", "trash50", "paste50", "copy50" }) {
        pictures.insert(QString::fromLatin1(name),
            ui::Image::imageNamed(QString::fromLatin1(name)).imageWithTintColor(tint).qimage());
    }
    // Kept out of the loop because it comes from the swatch images, not from a named picture, and
    // gets no tint here.
    pictures.insert(QStringLiteral("palette"), HighlightSwatchImages::getPaletteImage(false).qimage());
    return pictures;
}

// The same picture, give or take the anti-aliasing of a renderer.
bool samePicture(const QImage &a, const QImage &b)
{
    // Besides telling pictures apart quickly, this keeps the loops below within both images, as
    // they run over the size of the first one alone.
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // The limit applies to a single channel of a single pixel: alpha 200 against 240
            // passes with a difference of 40, while 200 against 249 fails the whole picture.
            if (std::abs(qAlpha(p) - qAlpha(q)) > 48 || std::abs(qRed(p) - qRed(q)) > 48
                || std::abs(qGreen(p) - qGreen(q)) > 48 || std::abs(qBlue(p) - qBlue(q)) > 48)
                return false;
        }
    return true;
}

// The menu's items as the names of the pictures they draw, or their titles.
QStringList itemNames(const ui::PopupMenu &menu)
{
    // Drawn once for the whole menu, not once per item.
    const QHash<QString, QImage> pictures = menuPictures();
    QStringList names;
    for (const ui::PopupMenu::Item &item : menu.items()) {
        // A titled item such as Focus goes by its title and never reaches the picture comparison.
        if (!item.title.isEmpty()) {
            names.append(item.title);
            continue;
        }
        // Pictures that draw alike (unmerge and cut share theirs) read as one name.
        QStringList alike;
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
            if (samePicture(it.value(), item.image.qimage()))
                alike << it.key();
        // A hash gives its keys in no fixed order; sorting makes the joined name come out as
        // "cut50/unmerge50" on each run.
        alike.sort();
        // A picture that matches nothing becomes "?", so an unexpected item spoils the comparison
        // instead of dropping out of the list.
        const QString name = alike.isEmpty() ? QStringLiteral("?") : alike.join(QLatin1Char('/'));
        names.append(name);
    }
    return names;
}

// Registers itself as the current workspace for as long as it lives and clears the registration
// when it goes. A test therefore keeps it as a local variable, and no pointer to it is left
// behind.
class FakeWorkspace : public StudyWorkspaceState
{
public:
    FakeWorkspace() { setCurrent(this); }
    ~FakeWorkspace() override { setCurrent(nullptr); }
    StudyDisplayMode displayMode() const override { return mode; }
    void setDisplayMode(StudyDisplayMode m) override { mode = m; }
    StudyDisplayMode mode = StudyDisplayMode::NotebookOnly;
};

} // namespace

class MindMapNodeMenuTest : public MindMapTapsTest
{
protected:
    // Gives three kinds of note to choose from: p has a child, a title and an excerpt; k is a leaf
    // with a title alone; pic is a separate root with a picture and no words.
    void SetUp() override
    {
        MindMapTapsTest::SetUp();
        note("p", 1,
            { { "notetitle", "Parent" }, { "highlight_text", "An excerpt" }, { "mindpos", "0,0;;;" },
                { "mindlinks", "k" } });
        note("k", 2, { { "notetitle", "Kid" } });
        note("pic", 3,
            { { "highlight_pic", QVariantMap { { "paint", "pic" } } }, { "mindpos", "3000,0;;;" } });
        ASSERT_TRUE(tool()->savedb());
        show();
        // The empty name and null sender leave the notifications unfiltered. Registering after
        // show() keeps what the first loading posts out of m_posted.
        fnd::NotificationCenter::defaultCenter().addObserver(
            this, QString(), nullptr, [this](const fnd::Notification &n) { m_posted << n.name(); });
    }
    // Looks the node up afresh by its id, since a refresh or reload can replace the node objects
    // between two calls.
    void focus(const char *id) { canvas()->setSelViewLst({ { nodeOf(id), nullptr } }); }
    QStringList menuOf(const char *id)
    {
        focus(id);
        return itemNames(*canvas()->createMenuForNote(nodeOf(id)->note()));
    }
    QStringList m_posted;
    QStringList m_opened;
};

TEST_F(MindMapNodeMenuTest, TheMenuShowsWhatTheNoteAllows)
{
    // The rows differ by one condition at a time. k has no children and loses merge50; pic has no
    // words and loses google50 too. The read-only row has text on the clipboard and still shows no
    // paste50, so paste needs both the text and the right to edit.
    const struct
    {
        const char *why;
        const char *id;
        bool editable;
        bool text;
        QStringList items;
    } kCases[] = {
        { "an editable open note with children and an excerpt: everything but paste", "p", true, false,
            { "card50", "micro50", "palette", "tag50", "merge50", "link50", "cut50/unmerge50", "google50",
                "trash50", "Focus" } },
        { "text on the clipboard: paste", "p", true, true,
            { "card50", "micro50", "palette", "tag50", "merge50", "link50", "cut50/unmerge50", "google50",
                "trash50", "paste50", "Focus" } },
        { "not editable: card, voice, link, look-up, copy to a notebook", "p", false, true,
            { "card50", "micro50", "link50", "google50", "copy50", "Focus" } },
        { "a title alone is looked up", "k", true, false,
            { "card50", "micro50", "palette", "tag50", "link50", "cut50/unmerge50", "google50", "trash50",
                "Focus" } },
        { "a picture question and no excerpt: no look-up", "pic", true, false,
            { "card50", "micro50", "palette", "tag50", "link50", "cut50/unmerge50", "trash50", "Focus" } },
    };
    ui::Pasteboard *clipboard = ui::Pasteboard::generalPasteboard();
    ASSERT_NE(clipboard, nullptr);
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        m_editability.editable = c.editable;
        // Set or emptied for each row, because the clipboard is shared and text from an earlier
        // row would bring paste50 into a later one.
        if (c.text)
            clipboard->setString(QStringLiteral("pasted words"));
        else
            clipboard->setItems({});
        EXPECT_EQ(menuOf(c.id), c.items);
    }
    clipboard->setItems({});

    // Folded, a node offers no merge; a note holding merged notes offers unmerge.
    m_editability.editable = true;
    canvas()->toggleNode(nodeOf("p"));
    EXPECT_FALSE(menuOf("p").contains("merge50"));
    // The noteid inside the comment is what marks k as merged into pic. The entry is set on the
    // note in memory and needs no saving for the menu to see it.
    tool()->getNoteFromId("pic")->setNotes({ QVariantMap {
        { "type", "TextNote" }, { "text", "Kid" }, { "noteid", "k" }, { "istitle", true } } });
    // The shared name appears twice: the first, ahead of link50 where merging would stand, is
    // unmerge, and the second is cut.
    EXPECT_EQ(menuOf("pic"),
        (QStringList { "card50", "micro50", "palette", "tag50", "cut50/unmerge50", "link50",
            "cut50/unmerge50", "trash50", "Focus" }));
}

TEST_F(MindMapNodeMenuTest, DeleteGoesAtOnceForALeafAndAsksCardOrTreeOtherwise)
{
    focus("k");
    canvas()->doCommand("EditDeleteNote");
    wait(0.1);
    EXPECT_EQ(stored("k", "noteid"), "<none>") << "a leaf goes at once";
    // The parent listed k as its child, so the deletion has to clean that list as well as remove
    // the note's own row.
    EXPECT_EQ(rows("select count(*) from e_BookNote where mindlinks like '%k%'"), QStringList { "0" });
    m_view->refreshFromDB();

    note("c", 4, { { "notetitle", "Child" } });
    // Writes the child list directly on the note. Saving and refreshing afterwards is what turns
    // it into a node with a child on the map.
    tool()->getNoteFromId("p")->setMindlinks("c");
    ASSERT_TRUE(tool()->savedb());
    m_view->refreshFromDB();
    // Selected again because the refresh came in between, and the deletion works on the current
    // selection.
    focus("p");
    canvas()->delHighlight();
    // Fatal, since the menu is dereferenced right below; for the leaf above no choice was needed.
    ASSERT_NE(canvas()->deleteMenu(), nullptr);
    QStringList titles;
    for (const auto &item : canvas()->deleteMenu()->items())
        titles << item.title;
    EXPECT_EQ(titles, (QStringList { "Delete card", "Delete tree" }));
    EXPECT_EQ(stored("p", "noteid"), "p") << "nothing deleted before a choice";
    // The first item is "Delete card", as the titles above established. Taking it removes p and
    // leaves its child c in the database.
    canvas()->deleteMenu()->items().first().action();
    wait(0.1);
    EXPECT_EQ(stored("p", "noteid"), "<none>");
    EXPECT_EQ(stored("c", "noteid"), "c") << "the card alone went";
}

TEST_F(MindMapNodeMenuTest, CommandsByNameReachTheEditorOrTheCardEditor)
{
    // Starts in NotebookOnly, the state in which the card editor still has to be opened.
    FakeWorkspace workspace;
    focus("k");
    canvas()->doCommand("EditAddTitle");
    wait(0.1);
    EXPECT_NE(editor(), nullptr) << "title editing starts";
    // Closes the title editor, so that the text command starts without an edit in progress.
    endEditing();

    QList<QVariantMap> commands;
    fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kNoteEditCommand, nullptr,
        [&](const fnd::Notification &n) { commands << n.userInfo(); });
    m_opened.clear();
    fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kOpenBookDigestView, nullptr,
        [this](const fnd::Notification &n) { m_opened << n.value("noteid").toString(); });
    focus("k");
    canvas()->doCommand("EditAddText");
    wait(0.2);
    ASSERT_EQ(commands.size(), 1);
    // With no card editor open, the note is opened first and the command follows without the
    // nodelay mark.
    EXPECT_FALSE(commands[0].value("nodelay").toBool());
    EXPECT_EQ(m_opened, QStringList { "k" }) << "the card editor opens first";

    // Now the notebook stands beside the document and the host reports an open card editor;
    // together these let the command go straight through.
    workspace.mode = StudyDisplayMode::SideBySide;
    m_host.cardEditor = true;
    // Both lists are emptied, so the counts below concern the second command alone.
    commands.clear();
    m_opened.clear();
    canvas()->doCommand("EditAddText");
    wait(0.2);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands[0].value("nodelay").toBool()) << "passed on at once to the open editor";
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(MindMapNodeMenuTest, FocusOpensACollapsedNodeAndShowsOnlyItsSubtree)
{
    canvas()->toggleNode(nodeOf("p"));
    // Confirms the collapsed state was stored, so the "0" found later is the work of focusing and
    // not a value that was there from the start.
    ASSERT_EQ(stored("p", "mindclose"), "1");
    focus("p");
    canvas()->focusCurrentNote();
    EXPECT_EQ(stored("p", "mindclose"), "0");
    // The options are stored as text in forumowner. The closing quote in the pattern matters:
    // without it, a focus on "pic" would match as well.
    EXPECT_EQ(rows("select count(*) from e_Topic where topicid = 'T1' and forumowner like "
                   "'%\"FocusNoteId\":\"p\"%'"),
        QStringList { "1" })
        << "the notebook's options name the focus note";
    // Present only because p was expanded and is the root of what is shown. pic is a root of its
    // own, outside that subtree, so it has no node any more.
    EXPECT_NE(nodeOf("k"), nullptr);
    EXPECT_EQ(nodeOf("pic"), nullptr) << "the map shows the focus note's subtree";
    EXPECT_TRUE(m_posted.contains("UpdateFromFocusChanged"));
}

TEST_F(MindMapNodeMenuTest, TheLookUpAsksForTheQuestionInItsLanguage)
{
    QVariantMap asked;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kResearchOnWeb, nullptr, [&](const fnd::Notification &n) { asked = n.userInfo(); });
    focus("p");
    canvas()->goWikiNote();
    // p has both a title and an excerpt, and the title is the one sent.
    EXPECT_EQ(asked.value("text").toString(), "Parent");
    EXPECT_EQ(asked.value("browserMode").toInt(), 1);
    EXPECT_EQ(asked.value("lan").toString().size(), 2);
    // Emptied so that a map left empty after the second call proves that nothing was posted. This
    // agrees with the menu, which offers pic no look-up.
    asked.clear();
    focus("pic");
    canvas()->goWikiNote();
    EXPECT_TRUE(asked.isEmpty()) << "a picture question without an excerpt asks nothing";
}
