// Typing a node's text where the map draws it, read back from the store file with sqlite3: the
// title's one line and 250 characters, what an emptied title, excerpt or comment does, plain and
// rich comments, Return, the undo step and the notices of a save, the new note of a double click
// on the empty map, the caret after emphasis, and the editor's size on screen at any zoom.
#include "MindMapTapsFixture.h"

#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace mindmaptest;

namespace {

// What a command-line tool prints for a file holding `bytes`.
QString runOn(const QString &program, QStringList args, const QByteArray &bytes, int *exitCode = nullptr)
{
    // The tool gets the bytes as a file whose path goes last, after the options in `args`. The
    // temporary directory is deleted when this function returns, so the process has to finish
    // before then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("item"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes, so the tool started below reads the whole file and not a
    // part of it.
    file.close();
    QProcess p;
    args << path;
    p.start(program, args);
    // A tool that cannot be started fails this expectation as well as one that runs longer than 20
    // seconds, so a missing program shows up here.
    EXPECT_TRUE(p.waitForFinished(20000));
    if (exitCode)
        *exitCode = p.exitCode();
    // Standard error is joined to standard output, so a parser's complaints reach the caller's
    // failure message.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

class MindMapEditingTest : public MindMapTapsTest
{
protected:
    // Reads the note's comment list from the store file and not from the node in memory. A note
    // that is gone gives the single entry "<gone>", which keeps it apart from a note whose comment
    // list is empty.
    QVariantList commentsOnDisk(const QString &id) const
    {
        const auto n = store::recordCast<CvBookNote>(noteOnDisk(id));
        return n ? n->notes() : QVariantList { QStringLiteral("<gone>") };
    }
    // Stores `text` as the node's part `subIndex` as the editor would hand it back.
    void store(const QString &id, int subIndex, const QString &text)
    {
        // The view is never put on screen: it only carries the text into setNoteTitle, so no tap
        // or open editor is needed. In these tests part 1 is the title, 2 the excerpt, and 3
        // onwards the comments in their stored order.
        ui::TextView view(QRectF(0, 0, 300, 60));
        view.setText(text);
        canvas()->setNoteTitle(&view, nodeOf(id), subIndex);
    }
};

TEST_F(MindMapEditingTest, ATitleIsStoredOnOneLineOfAtMost250CharactersNeverHalvingAPair)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    // The lengths count UTF-16 units. In the last case 249 letters are followed by a two-unit
    // character at units 250 and 251; a cut at 250 would keep only its first half, so the whole
    // character goes and 249 letters stay. In the first case the break leaves no space behind,
    // hence "oneline".
    const struct
    {
        const char *why;
        QString typed;
        QString stored;
    } kCases[] = {
        { "line breaks are taken out", "Line one\nline two\r", "Line oneline two" },
        { "white space around goes", "  Spaced  ", "Spaced" },
        { "300 characters keep the first 250", QString(300, QLatin1Char('x')),
            QString(250, QLatin1Char('x')) },
        { "a pair at the cut moves the cut before it", QString(249, QLatin1Char('y')) + face + "tail",
            QString(249, QLatin1Char('y')) },
    };
    note("a", 1, { { "notetitle", "Old" }, { "mindpos", "0,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Putting the title back to "Old" means a save that does nothing is seen, instead of
        // passing on what the case before it left.
        store("a", 1, "Old");
        ASSERT_NO_FATAL_FAILURE(editLabel("a", 1));
        // The text is set in one go and not typed, because a typed Return would end the title
        // before the rest of the first case arrived.
        editor()->textView()->setText(c.typed);
        endEditing();
        EXPECT_EQ(stored("a", "notetitle"), c.stored);
    }
}

TEST_F(MindMapEditingTest, ReturnEndsATitleAndBreaksALineElsewhere)
{
    note("a", 1, { { "notetitle", "Old" }, { "highlight_text", "Quote" }, { "mindpos", "0,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    ASSERT_NO_FATAL_FAILURE(editLabel("a", 1));
    retype("New title\n");
    wait(0.1);
    EXPECT_EQ(editor(), nullptr) << "Return ends the title";
    // Nothing has called endEditing here, so the stored title shows that Return itself saved the
    // text, and without the line break.
    EXPECT_EQ(stored("a", "notetitle"), "New title");

    ASSERT_NO_FATAL_FAILURE(editLabel("a", 2));
    retype("First\nSecond");
    EXPECT_NE(editor(), nullptr) << "Return breaks the excerpt's line";
    endEditing();
    // The query turns the line feed, char(10), into a bar so that the break can be seen and
    // compared within one result string.
    EXPECT_EQ(rows("select replace(highlight_text, char(10), '|') from e_BookNote where noteid = 'a'"),
        QStringList { "First|Second" });
}

TEST_F(MindMapEditingTest, EmptiedTextsGoOrStayByWhatElseTheNoteHolds)
{
    // Three notes for three outcomes: one holding only a title, one with an excerpt beside its
    // title, and one whose two comments are parts 3 and 4, a plain text and a link with a label.
    note("bare", 1, { { "notetitle", "Only a title" }, { "mindpos", "0,0;;;" } });
    note("quote", 2, { { "notetitle", "Titled" }, { "highlight_text", "Kept" }, { "mindpos", "0,400;;;" } });
    note("c", 3,
        { { "notetitle", "Comments" }, { "mindpos", "0,800;;;" },
            { "notes",
                QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "Plain words" } },
                    QVariantMap {
                        { "type", "LinkNote" }, { "noteid", "quote" }, { "q_htext", "Label" } } } } });
    ASSERT_TRUE(tool()->savedb());
    show();

    store("bare", 1, "");
    EXPECT_EQ(rows("select count(*) from e_BookNote where noteid = 'bare'"), QStringList { "0" })
        << "an otherwise empty note goes";
    // The node has to leave the canvas too, not just the row in the store.
    EXPECT_EQ(nodeOf("bare"), nullptr);

    store("quote", 1, "");
    // The emptied title is stored as null, not as an empty string, and the query counts the row
    // only if that holds.
    EXPECT_EQ(rows("select count(*) from e_BookNote where noteid = 'quote' and notetitle is null"),
        QStringList { "1" })
        << "a note with an excerpt loses only its title";
    store("quote", 2, "");
    EXPECT_EQ(stored("quote", "highlight_text"), "Kept") << "an excerpt is never emptied";

    // The link at part 4 is emptied before the text at part 3. Emptying part 3 removes that
    // comment, which would move the link down to part 3 and make index 4 mean something else.
    store("c", 4, "");
    QVariantList items = commentsOnDisk("c");
    ASSERT_EQ(items.size(), 2) << "an emptied link label keeps the link";
    EXPECT_EQ(items[1].toMap().value("type"), "LinkNote");
    EXPECT_EQ(items[1].toMap().value("q_htext"), "");
    store("c", 3, "");
    items = commentsOnDisk("c");
    ASSERT_EQ(items.size(), 1) << "an emptied comment goes";
    EXPECT_EQ(items[0].toMap().value("type"), "LinkNote");

    // A part past the new comment's slot changes nothing.
    const QString before = stored("c", "note_date");
    // One comment is left, at part 3, so part 4 is the slot for a new one and 9 lies well past it.
    // The note's date is compared as well, so a save that changed only the date would be noticed.
    store("c", 9, "Stray");
    EXPECT_EQ(commentsOnDisk("c").size(), 1);
    EXPECT_EQ(stored("c", "note_date"), before);
}

TEST_F(MindMapEditingTest, PlainCommentsStayTextAndStyledOnesStoreReadableRtfAndHtml)
{
    note("a", 1,
        { { "notetitle", "Alpha" }, { "mindpos", "0,0;;;" },
            { "notes",
                QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "First comment" } } } } });
    ASSERT_TRUE(tool()->savedb());
    show();
    ASSERT_NO_FATAL_FAILURE(editLabel("a", 3));
    retype("Plain again");
    endEditing();
    // value(0) on an empty list gives an invalid variant and so an empty map; a lost comment then
    // fails the comparisons below instead of crashing the test.
    QVariantMap item = commentsOnDisk("a").value(0).toMap();
    EXPECT_EQ(item.value("type"), "TextNote");
    EXPECT_EQ(item.value("text"), "Plain again");

    // Bold on the first word.
    ASSERT_NO_FATAL_FAILURE(editLabel("a", 3));
    retype("Bold words");
    // Location 0 and length 4 cover "Bold". The shortcut below sends Ctrl+B with the control
    // character that this key combination produces as its text.
    editor()->textView()->setSelectedRange({ 0, 4 });
    vltest::key(editorWidget(), Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
    endEditing();
    item = commentsOnDisk("a").value(0).toMap();
    EXPECT_EQ(item.value("type"), "HtmlNote");
    EXPECT_EQ(item.value("text"), "Bold words");
    // The RTF is judged by an outside reader: unrtf has to find the same words in it that the
    // plain "text" field holds.
    EXPECT_TRUE(runOn("unrtf", { "--text" }, item.value("rtf").toByteArray()).contains("Bold words"));
    int lint = -1;
    // With --noout, xmllint prints no document, so whatever comes back is a complaint and can
    // serve as the failure message.
    const QString complaints
        = runOn("xmllint", { "--html", "--noout" }, item.value("html").toString().toUtf8(), &lint);
    EXPECT_EQ(lint, 0) << complaints.toStdString();

    // A rich comment whose RTF does not read opens as its text and saves a valid item.
    note("broken", 2,
        { { "notetitle", "Broken" }, { "mindpos", "0,600;;;" },
            { "notes",
                QVariantList { QVariantMap { { "type", "HtmlNote" }, { "text", "Still here" },
                    { "rtf", QByteArray("{\\rtf1 {{{") } } } } });
    ASSERT_TRUE(tool()->savedb());
    // This note was added after the map was shown, so the view must load it from the store before
    // nodeOf can find it.
    m_view->refreshFromDB(false);
    // The note lies at y 600; placing the offset 200 up and left of its corner brings its label
    // into view for the tap that opens the editor.
    m_view->setContentOffset(nodeOf("broken")->frame().topLeft() - QPointF(200, 200));
    ASSERT_NO_FATAL_FAILURE(editLabel("broken", 3));
    EXPECT_EQ(editor()->textView()->text(), "Still here");
    retype("Mended");
    endEditing();
    item = commentsOnDisk("broken").value(0).toMap();
    // The replacement text carries no styling, so the item changes from HtmlNote to TextNote and
    // the unreadable RTF no longer matters.
    EXPECT_EQ(item.value("type"), "TextNote");
    EXPECT_EQ(item.value("text"), "Mended");
}

TEST_F(MindMapEditingTest, EachSaveIsOneUndoStepAndTellsTheOtherViews)
{
    note("a", 1, { { "notetitle", "Old" }, { "mindpos", "0,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    QStringList told;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The observers are added after the map is shown, so what loading posts is not recorded. Each
    // one writes down the field that says what changed: the command for a reload, the notebook for
    // a refresh.
    center.addObserver(this, notif::kReloadDigestNotes, nullptr,
        [&](const fnd::Notification &n) { told << "reload " + n.value("command").toString(); });
    center.addObserver(this, notif::kRefreshAfterDBChange, nullptr,
        [&](const fnd::Notification &n) { told << "refresh " + n.value("topicid").toString(); });
    ASSERT_NO_FATAL_FAILURE(editLabel("a", 1));
    retype("New");
    endEditing();
    // The whole list is compared, which fixes the order as well as the number: one reload and then
    // one refresh for a single save. It is checked before the undo, which could add notices of its
    // own.
    EXPECT_EQ(told, (QStringList { "reload modify", "refresh T1" }));
    EXPECT_EQ(stored("a", "notetitle"), "New");
    ASSERT_TRUE(CvUndoManager::sharedInstance()->canUndo());
    CvUndoManager::sharedInstance()->undo();
    wait(0.1);
    EXPECT_EQ(stored("a", "notetitle"), "Old") << "one step takes the title back";
}

TEST_F(MindMapEditingTest, ADoubleClickOnTheEmptyMapMakesANoteThereAndTitlesIt)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindpos", "0,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    const QPointF at(700, 500);
    // The tapped point is turned into canvas coordinates before the tap, so nothing the tap does
    // to the map can shift the expected corner.
    const QPointF onCanvas = canvas()->convertPointFrom(at, nullptr);
    tap(at, 2);
    wait(0.7);
    ASSERT_EQ(canvas()->notes().size(), 2);
    // The new note is expected at the end of the canvas's list, behind the one already there.
    const auto made = canvas()->notes().last();
    EXPECT_EQ(made->frame().topLeft(), onCanvas);
    EXPECT_EQ(made->frame().width(), 400);
    ASSERT_NE(editorWidget(), nullptr) << "its title editor is open";
    EXPECT_EQ(editor()->mnote(), made);
    vltest::type(editorWidget(), "Fresh note\n");
    wait(0.1);
    EXPECT_EQ(stored(made->noteid(), "notetitle"), "Fresh note");
    // The LIKE expression gives 1 when the notebook's own link list names the note, which is what
    // makes it a root and not some node's child.
    EXPECT_EQ(rows("select mindlinks like '%" + made->noteid() + "%' from e_Topic where topicid = 'T1'"),
        QStringList { "1" })
        << "a root of the notebook";

    // Left without a title, a new note goes again.
    tap(QPointF(700, 100), 2);
    wait(0.7);
    ASSERT_EQ(canvas()->notes().size(), 3);
    // The id is copied while the node still exists; ending the untitled edit removes the note, and
    // the queries below need the id afterwards.
    const QString empty = canvas()->notes().last()->noteid();
    endEditing();
    EXPECT_EQ(rows("select count(*) from e_BookNote where noteid = '" + empty + "'"), QStringList { "0" });
    EXPECT_EQ(canvas()->notes().size(), 2);
}

TEST_F(MindMapEditingTest, TheCaretLandsAfterTheMarkersOfAnEmphasisBeforeTheClick)
{
    // `shown` counts characters as drawn, `stored` those of the text with its markers. "a **bold**
    // b" is drawn as "a bold b": index 4 there is between "o" and "l", which is 4 + 2 = 6 behind
    // the opening marker; index 7 is before the last "b", 7 + 4 = 11 behind both markers.
    const struct
    {
        const char *why;
        QString text;
        int shown, stored;
    } kCases[] = {
        { "no emphasis", "plain text", 4, 4 },
        { "inside an emphasis: past its opening marker", "a **bold** b", 4, 6 },
        { "after an emphasis: past both markers", "a **bold** b", 7, 11 },
        { "before an emphasis: nothing to skip", "a **bold** b", 1, 1 },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MindMapCanvas::correctLabelClickIndex(c.text, c.shown), c.stored);
    }
}

TEST_F(MindMapEditingTest, TheEditorShowsTheNodesSizeOnScreenWithTheCaretAtTheClick)
{
    note("a", 1, { { "notetitle", "Alpha beta" }, { "mindpos", "0,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    for (const qreal zoom : { 0.25, 2.0 }) {
        SCOPED_TRACE(zoom);
        show(zoom);
        const MindMapLabel label = nodeOf("a")->labelOfSubIndex(1);
        // Passing nullptr converts to window coordinates, so the label's rectangle already
        // includes the zoom and can be compared with the editor's box below.
        const QRectF onScreen = canvas()->convertRectTo(label.rect, nullptr);
        // The click lands on the left quarter of "beta"'s "b".
        const QRectF b = MindMapNote::boundingRectForCharacter(label.attrtext, 6, 1, label.rect.size());
        // Index 6 of "Alpha beta" is the "b", after five letters and a space. A click in the left
        // quarter of that letter belongs before it, so the caret is expected at 6 and not at 7.
        const QPointF click
            = inWindow(QPointF(label.rect.left() + b.left() + b.width() * 0.25, label.rect.center().y()));
        tap(click, 2);
        wait(0.7);
        ASSERT_NE(editorWidget(), nullptr);
        ui::View *box = editor()->containerView();
        const QRectF shown = box->convertRectTo(box->bounds(), nullptr);
        EXPECT_NEAR(shown.width(), onScreen.width(), 1);
        EXPECT_NEAR(shown.left(), onScreen.left(), 1);
        // The size seen on screen is the font's size times the view's scale factor. A 12-point
        // label at zoom 2 has to come out near 24, however the editor divides that between the
        // two.
        EXPECT_NEAR(editor()->textView()->font().pointSizeF() * editor()->textView()->fontScaleFactor(),
            label.font.pointSizeF() * zoom, 0.5);
        EXPECT_EQ(editor()->textView()->selectedRange().location, 6) << "the caret at the clicked character";
        endEditing();
    }
}

TEST_F(MindMapEditingTest, ANodeIsTypedIntoOnlyWhenTheOneEditabilityAnswerAllowsIt)
{
    note("a", 1, { { "notetitle", "Mine" }, { "mindpos", "0,0;;;" } });
    note("b", 2, { { "notetitle", "Theirs" }, { "mindpos", "0,400;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    struct Case
    {
        const char *why;
        bool editable; // notes in general
        bool bReadOnly; // b alone refused (another member's note of a shared notebook)
        QString id;
        bool opens;
    };
    // The cases separate the two ways to refuse: the third shows that refusing "b" does not spill
    // over to "a", the last that the general answer closes "a" although it is not in the refused
    // set.
    const Case kCases[] = {
        { "an editable note opens its editor", true, false, "a", true },
        { "a refused note does not", true, true, "b", false },
        { "beside a refused note, an editable one still does", true, true, "a", true },
        { "nothing opens while notes may not be edited (no reader, or a review)", false, false, "a", false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        m_editability.editable = c.editable;
        // The fixture's answer outlives a case, so the refused notes are cleared first and added
        // again only where the case asks for it.
        m_editability.readOnlyNotes.clear();
        if (c.bReadOnly)
            m_editability.readOnlyNotes.insert(nodeOf("b")->note().get());
        EXPECT_EQ(m_view->readOnly(), !c.editable) << "the map's commands follow the same answer";
        tap(onLabel(c.id, 1), 2);
        wait(0.7);
        EXPECT_EQ(editorWidget() != nullptr, c.opens);
        endEditing();
        // Each case starts with nothing selected, and the pause keeps its taps apart from those of
        // the next; the last two cases tap the same label.
        canvas()->setSelViewLst({});
        wait(1.2);
    }
    // Editors were opened and ended without typing, so both titles must still be the ones stored
    // at the start.
    EXPECT_EQ(stored("a", "notetitle"), "Mine");
    EXPECT_EQ(stored("b", "notetitle"), "Theirs");
}
