// Key commands and command dispatch on an in-process root: the translation table, the list of key
// commands the window is offered, the dispatcher's order (last touch, keyboard lock, comment stop,
// keyboard block, root commands, workspace then shelf) and the availability answer, read from the
// stand-in panes' call trace and the notifications posted.
#include "KeyAnswerWorkspace.h"
#include "RootStandIns.h"
#include "app/CvUIRootViewController.h"
#include "app/CvWindow.h"
#include "app/KeyCommandDispatcher.h"
#include "app/KeyCommandHost.h"
#include "app/KeyCommandTranslator.h"
#include "app/ReaderRequests.h"
#include "app/RootDialogs.h"
#include "app/RootPopoverSlot.h"
#include "base/CallTrace.h"
#include "base/views/CvUIPopoverController.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUIUserSwitchController.h"
#include "mindmap/MindMapCanvas.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/FootNoteView.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestTableView.h"
#include "outline/DigestView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/PdfExportJob.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/FakeAppServices.h"
#include "support/FakeCommentTextEditor.h"
#include "support/FakeNoteEditHost.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "sync/iCloudSyncManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

using Key = KeyCommandTranslator::Key;
using State = KeyCommandTranslator::PaneState;
using ui::KeyCommand;
// Each modifier is a bit of its own, so combinations are written with |. Command is 0x100000 and
// Control 0x40000, which makes Command-Control 0x140000, a value equal to neither of the two
// alone.
constexpr unsigned kCmd = ui::KeyModifierCommand;
constexpr unsigned kCtl = ui::KeyModifierControl;
constexpr unsigned kOpt = ui::KeyModifierAlternate;
constexpr unsigned kShift = ui::KeyModifierShift;

// Freezes the process-wide clock for one scope, so a time limit is crossed just when a test
// advances it. The destructor puts the system clock back, or later tests would run on frozen time.
// Tests declare it before their fixture, so the fixture is torn down while time still stands
// still.
class ManualClock
{
public:
    ManualClock() { fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)); }
    ~ManualClock() { fnd::Clock::setSystem(); }
};

// What the panes ran ("Workspace BookMode 0", "Shelf EditCopy 0") and the notifications the root
// posted, in order.
class Heard
{
public:
    // Trace calls and notifications go into one list, which is what lets a test check their order
    // relative to each other. Both lambdas capture this, so the object must stay where it was
    // built until its destructor has unhooked them.
    Heard()
    {
        CallTrace::setSink([this](const QString &name, const QVariantMap &info) {
            // The name stays empty for a traced call that is not one of the two keyDown methods,
            // and such a call is dropped below.
            QString who;
            if (name == "CvUIRidovezuzeController::keyDown:modifierFlags:")
                who = "Workspace";
            else if (name == "CvUIBookShelfViewController::keyDown:modifierFlags:")
                who = "Shelf";
            QMutexLocker locker(&m_lock);
            // The flags are written in decimal, so a key that arrives with Command (0x100000) is
            // recorded as "1048576". A translated command arrives with flags 0 and ends in " 0".
            if (!who.isEmpty())
                m_events << who + ' ' + info.value("command").toString() + ' '
                        + info.value("flags").toString();
        });
        // A post under a name outside this list leaves no event. A test that needs another
        // notification, such as the one that closes the card editor, adds a handler of its own.
        for (const char *name : { "AcceptNotebookExport", "EscapeCommand", "WebDownload", "iCloudManage",
                 "BookImportFromEvernote", "DropboxSelect", "BackupDB" })
            m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
                QString::fromLatin1(name), nullptr, [this](const fnd::Notification &n) {
                    QMutexLocker locker(&m_lock);
                    m_events << "post " + n.name();
                });
    }
    ~Heard()
    {
        // The sink and the handlers point at this object, so they go before its members do. A
        // trace call or a post after that would otherwise write into a destroyed list.
        CallTrace::setSink({});
        for (quint64 id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    }
    QStringList take()
    {
        // Hands over the events and empties the list in one step under the lock. Each check thus
        // sees what happened since the last take; a forgotten take would let old events spill into
        // the next comparison.
        QMutexLocker locker(&m_lock);
        return std::exchange(m_events, {});
    }
    // What a pane did that the test sees through a hook it installed.
    void add(const QString &event)
    {
        QMutexLocker locker(&m_lock);
        m_events << event;
    }

private:
    QMutex m_lock;
    QStringList m_events;
    QList<quint64> m_ids;
};

// A file in the temporary folder that ClearTemp must remove.
bool writeScratch(const QString &path)
{
    // The folder is made first, because opening a file for writing does not create missing parent
    // folders. The result is true when all 7 bytes of "scratch" were accepted, so a caller knows
    // there was a file to remove.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("scratch") == 7;
}

class SignedIn : public iCloudSyncManager
{
public:
    // The answer is read from a plain field at the time of the call, so a test can sign in or out
    // between two key presses without building another root.
    bool isAuthenticated() const override { return signedIn; }
    bool signedIn = false;
};

// A root in a touch window with a workspace (reader pane and note line) and a shelf whose key
// answers each test sets.
struct Keys
{
    Keys()
    {
        // The middle slot, the reader pane, stays empty here; the reader is reached through the
        // workspace instead. The PDF export test fills that slot later to see how Escape behaves
        // with and without it.
        root->setPanes({ study, nullptr, shelf });
        study->setDetailController(reader);
        root->setICloudSyncManager(&icloud);
        root->setInitialFrame(window->bounds());
        window->setRootViewController(root);
        // The workspace starts out accepting nothing. Each test names the commands it wants
        // accepted, and the value beside a name is the check mark reported for it, not whether it
        // is accepted.
        study->keyAnswers().setAccepted({});
        // User defaults outlive a fixture, so a setting left by an earlier test would make the
        // iCloud command run where a test expects silence.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(KeyCommandDispatcher::kUseICloudSyncKey);
        // Document and notebook side by side, as these tests assume (the workspace starts with the
        // document alone, and shows both only when it is wide enough).
        study->view()->setFrame(window->bounds());
        study->setDisplayMode(StudyDisplayMode::SideBySide);
        // The way home the shell installs.
        study->setLibraryReturn([this] { heard.add(QStringLiteral("home")); });
        // Wiring the panes together may already have left events. They are dropped, so the first
        // take of a test holds the test's own events alone.
        heard.take();
    }
    // Animations still running (a chooser sliding in, the browser overlay) hold their controllers:
    // they end here, so the root and its home page go with the test, before the web profile.
    ~Keys()
    {
        // The popover editor is shared by the whole process, while the host it was given is a
        // member of this fixture. It is dismissed first and then loses the host, but just when the
        // host is ours, so one installed by somebody else stays.
        NotePopoverEditor::dismiss();
        if (NotePopoverEditor::shared().noteEditHost() == &textHost)
            vltest::handNoteEditHost(nullptr);
        // The order matters: the post closes the card editor, the note line then lets go of its
        // notes, and the store stops being the current one. After that no user of the records is
        // left when the store itself is destroyed with the members.
        if (store) {
            fnd::NotificationCenter::defaultCenter().post(notif::kCancelEditNote);
            reader->fNoteLineController->forgetNoteList();
            AppStoreServices::setCurrent(nullptr);
        }
        // Moves the animation clock ten seconds on from its present time, so running animations
        // reach their end and release the controllers they hold.
        ui::AnimationClock &clock = ui::AnimationClock::shared();
        clock.advanceTo(clock.now() + 10);
    }

    // The comment editor's text popover on a new comment of a note of no store.
    void openTextPopover()
    {
        // The factory is set before the host is handed over and the popover opened, so that an
        // editor asked for while opening is the fake one.
        textHost.textEditors = [] { return std::make_shared<vltest::FakeCommentTextEditor>(); };
        vltest::handNoteEditHost(&textHost);
        NotePopoverEditor::noteHighlight(
            std::make_shared<CvBookNote>(), root->view(), {}, QRectF(300, 300, 10, 10), -1);
        // Checks that the popover really is editing. Otherwise Command-Return would be taken as an
        // ordinary key and the comment stop test would fail further on, for a less obvious reason.
        EXPECT_TRUE(NotePopoverEditor::editing());
    }
    vltest::FakeNoteEditHost textHost;
    // The card editor, opened on a note of a notebook in a store of the test's own on first use.
    NoteEditView &editor()
    {
        // Opens the card on the first call and returns the same one afterwards, as long as the
        // note line still has it. After the card was closed, a call would build a new store and
        // open another, so code checking that it is closed must ask the note line directly.
        NoteLineViewController &line = *reader->fNoteLineController;
        if (!line.noteEditView()) {
            const QString folder
                = QString::fromStdString(vltest::makeTempDir("keys")) + "/Tessaly.VelloranceMac";
            store = std::make_unique<AppStoreServices>(folder);
            // The store becomes the current one before any record is made or the editor opened.
            // The topic, the note's topicid and the notebook choice below all say "T1"; with
            // different values the note would not belong to the chosen notebook.
            AppStoreServices::setCurrent(store.get());
            auto context = store->managedObjectContext();
            context->insertNewObject("Topic")->setValue("topicid", "T1");
            auto note = context->insertNewObject("BookNote");
            note->setValue("noteid", "N1");
            note->setValue("topicid", "T1");
            note->setValue("notetitle", "cells");
            note->setValue("zindex", 0); // listed: neither hidden nor merged
            line.setNotebookPane([] {
                return NoteLineViewController::NotebookChoice { {}, QStringLiteral("T1") };
            });
            reader->view()->setFrame(QRectF(0, 0, 1000, 800)); // the pane holds the column
            // The card is opened by notification, not by a direct call. The view is dereferenced
            // right after the post, so this relies on the handler having run by the time post
            // returns.
            fnd::NotificationCenter::defaultCenter().post(notif::kPopupEditNote, nullptr,
                { { "note", QVariant::fromValue(store::recordCast<CvBookNote>(note)) } });
        }
        return *line.noteEditView();
    }
    // The inputs and flags the window is offered now ("z+100000").
    QStringList offered() const
    {
        // Each entry is the input, a plus sign and the flags in hexadecimal: Command-Z gives
        // "z+100000" and a bare equals sign "=+0". Tab and Return appear as their raw control
        // characters, which matters when reading a failure message.
        QStringList out;
        for (const KeyCommand &c : root->keyCommands())
            out << c.input() + '+' + QString::number(c.modifierFlags(), 16);
        return out;
    }
    std::shared_ptr<ui::NavigationController> exportDialog(int pages)
    {
        // The controller given to the constructor is page one and the loop starts at 1, so pages =
        // 2 pushes once and pages = 1 pushes nothing. The pushes are not animated, so the page
        // count holds at once.
        auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        for (int i = 1; i < pages; ++i)
            nav->pushViewController(std::make_shared<ui::ViewController>(), false);
        root->dialogs().open().evernoteSettingController = nav;
        return nav;
    }

    // The card editor's store (made by editor()); it goes after everything that holds its notes.
    std::unique_ptr<AppStoreServices> store;
    // Members are built from top to bottom and destroyed in reverse. The fake services therefore
    // exist before the window and the controllers and outlive them. The event recorder comes last:
    // it is ready before the constructor body runs and is gone before the panes are taken down.
    vltest::FakeAppServices services;
    std::shared_ptr<CvWindow> window = std::make_shared<CvWindow>(QRectF(0, 0, 1200, 800));
    std::shared_ptr<CvUIRootViewController> root = std::make_shared<CvUIRootViewController>();
    std::shared_ptr<KeyAnswerWorkspace> study = std::make_shared<KeyAnswerWorkspace>();
    std::shared_ptr<CvUIDetailViewController> reader = std::make_shared<CvUIDetailViewController>();
    std::shared_ptr<CvUIBookShelfViewController> shelf = std::make_shared<CvUIBookShelfViewController>();
    SignedIn icloud;
    Heard heard;
};

} // namespace

// Calls the translator directly, without a root. A key that matches a row becomes a command name
// with flags 0, so "1" with Command gives BookMode and 0. A key without a row comes back with its
// own text and flags, which is how undo and the arrows reach the panes.
TEST(KeyTranslation, EachRowAndKeysWithoutOne)
{
    const State plain;
    State question;
    question.studyQuestion = true;
    State answer;
    answer.studyAnswer = true;
    // The document-only layout appears in two rows that belong together. It keeps bare Return from
    // becoming NewSiblingNote, yet Command-Return still becomes EditAddTitle, so the layout must
    // not switch off rows that carry a modifier.
    State documentOnly;
    documentOnly.displayMode = StudyDisplayMode::DocumentOnly;
    State multiEdit;
    multiEdit.multiEditing = true;
    struct Case
    {
        Key key;
        State state;
        Key expected;
        const char *why;
    };
    // Look-alike keys stand side by side to catch a loose comparison. Command-Shift-C is 0x120000,
    // which contains the Command bit but is not equal to 0x100000, so it must not turn into
    // EditCopy. In the same way Command-Control-9 expands all while Command-9 expands rows.
    const Case cases[] = {
        { { "1", 0 }, plain, { "FlashcardHard", 0 }, "a digit alone grades a card" },
        { { "1", kCmd }, plain, { "BookMode", 0 }, "the same digit with Command switches the layout" },
        { { "2", 0 }, plain, { "FlashcardGood", 0 }, "" },
        { { "3", 0 }, plain, { "FlashcardEasy", 0 }, "" },
        { { " ", 0 }, question, { "FlashcardFlip", 0 }, "space on a question turns the card" },
        { { " ", 0 }, answer, { "FlashcardGood", 0 }, "space on an answer grades it good" },
        { { " ", 0 }, plain, { " ", 0 }, "space outside a review stays space" },
        { { "\r", 0 }, plain, { "NewSiblingNote", 0 }, "Return adds a note beside the current one" },
        { { "\r", 0 }, multiEdit, { "DoneMultiEdit", 0 }, "Return ends multi-edit mode" },
        { { "\r", 0 }, documentOnly, { "\r", 0 }, "the document-only layout keeps Return" },
        { { "\r", kCmd }, documentOnly, { "EditAddTitle", 0 }, "Command-Return is not the state row" },
        { { "\t", 0 }, plain, { "EditOutlineIncLevel", 0 }, "" },
        { { "\t", kShift }, plain, { "EditOutlineDecLevel", 0 }, "" },
        { { "\b", kCmd }, plain, { "EditDeleteNote", 0 }, "" },
        { { ".", 0 }, plain, { "ToggleExpand", 0 }, "" },
        { { ".", kCmd }, plain, { "NewChildNote", 0 }, "" },
        { { "9", kCmd | kCtl }, plain, { "ViewExpandAll", 0 }, "summed flags match their own row" },
        { { "9", kCmd }, plain, { "ViewExpandRows", 0 }, "...not the Command-only row" },
        { { "0", kCmd | kCtl }, plain, { "ViewCollapseAll", 0 }, "" },
        { { "0", kCmd }, plain, { "ViewCollapseRows", 0 }, "" },
        { { "i", kCmd }, plain, { "BookMarkAdd", 0 }, "" },
        { { "d", kCmd }, plain, { "BookTOC", 0 }, "" },
        { { "2", kCmd }, plain, { "SideNotesMode", 0 }, "" },
        { { "3", kCmd }, plain, { "FullNotesMode", 0 }, "" },
        { { "4", kCmd }, plain, { "FlashcardsMode", 0 }, "" },
        { { "5", kCmd }, plain, { "SpeechMode", 0 }, "" },
        { { "6", kCmd }, plain, { "OutlineMode", 0 }, "" },
        { { "7", kCmd }, plain, { "MindmapMode", 0 }, "" },
        { { "8", kCmd }, plain, { "HybridMode", 0 }, "" },
        { { "b", kCmd }, plain, { "MiscMode", 0 }, "" },
        { { "l", kCmd }, plain, { "SnippetMode", 0 }, "" },
        { { "t", kCmd }, plain, { "EditNewText", 0 }, "" },
        { { "a", kCmd }, plain, { "EditSelAll", 0 }, "" },
        { { "c", kCmd }, plain, { "EditCopy", 0 }, "" },
        { { "v", kCmd }, plain, { "EditPaste", 0 }, "" },
        { { "x", kCmd }, plain, { "EditCut", 0 }, "" },
        { { "f", kCmd }, plain, { "NotebookSearch", 0 }, "" },
        { { "n", kCmd }, plain, { "EditAddText", 0 }, "" },
        { { "k", kCmd }, plain, { "EditAddVoice", 0 }, "" },
        { { "r", kCmd }, plain, { "StudyResearch", 0 }, "" },
        { { "p", kCmd }, plain, { "EditMargin", 0 }, "" },
        { { "c", kCmd | kShift }, plain, { "c", kCmd | kShift },
            "flags are compared for equality, not bits" },
        { { "1", kOpt }, plain, { "1", kOpt }, "Option is no Command" },
        { { "z", kCmd }, plain, { "z", kCmd }, "undo keeps its key for the panes" },
        { { KeyCommand::kInputEscape, 0 }, plain, { KeyCommand::kInputEscape, 0 }, "Escape has no row" },
        { { KeyCommand::kInputLeftArrow, kShift }, plain, { KeyCommand::kInputLeftArrow, kShift },
            "arrows neither" },
        { { "=", 0 }, plain, { "=", 0 }, "" },
        { { "BookMode", 0 }, plain, { "BookMode", 0 }, "a menu command passes unchanged" },
        { { "q", kCmd }, plain, { "q", kCmd }, "an unknown key passes unchanged" },
    };
    for (const Case &c : cases) {
        // Rows without an explanation are labelled with their key, so a failure can still be
        // traced to its row.
        SCOPED_TRACE(c.why[0] ? c.why : qPrintable(c.key.command));
        const Key got = KeyCommandTranslator::translate(c.key, c.state);
        EXPECT_EQ(got.command, c.expected.command);
        // The flags are checked as well as the name: a command that kept its Command flag would
        // reach the panes as a different key from the one a menu sends.
        EXPECT_EQ(got.flags, c.expected.flags);
    }
}

// Sends real Qt key events through the host widget, so the mapping of modifiers is tested along
// the whole way to the workspace and not just in the dispatcher.
TEST(KeyCommands, QtModifiersReachTheDispatcherAsTheTouchInterfaceFlags)
{
    Keys k;
    ui::HostWidget host(nullptr, k.window);
    host.resize(1200, 800);
    QHash<QString, bool> arrows;
    // An arrow is used because the translation table has no row for it. Its flags arrive at the
    // workspace as Qt's modifiers were converted, where a translated key would show 0. The false
    // means accepted without a check mark.
    arrows.insert(KeyCommand::kInputLeftArrow, false);
    k.study->keyAnswers().setAccepted(arrows);
    struct Case
    {
        Qt::KeyboardModifiers mods;
        unsigned flags;
        const char *why;
    };
    const Case cases[] = {
        { Qt::ControlModifier, 0x100000, "Ctrl plays Command" },
        { Qt::MetaModifier, 0x40000, "Meta plays Control" },
        { Qt::AltModifier, 0x80000, "Alt plays Option" },
        { Qt::ShiftModifier, 0x20000, "Shift is Shift" },
        { Qt::NoModifier, 0, "a bare arrow" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QTest::keyClick(&host, Qt::Key_Left, c.mods);
        // The recorder writes decimal numbers, so the expected flags are formatted the same way:
        // Ctrl is looked for as 1048576, not as 100000.
        EXPECT_EQ(
            k.heard.take(), QStringList { "Workspace UIKeyInputLeftArrow " + QString::number(c.flags) });
    }
}

TEST(KeyCommands, ArrowsAndZoomKeysAreOfferedOnlyWhileNothingIsWritten)
{
    Keys k;
    // Holds raw inputs as well as command names, because keys are judged after translation: "." is
    // asked for as ToggleExpand and Tab as EditOutlineIncLevel. With the raw keys alone the
    // workspace would decline those and they would be missing from the list.
    QHash<QString, bool> all;
    for (const char *in : { "z", "=", "-", "\t", "\r", ".", " " })
        all.insert(QString::fromLatin1(in), false);
    for (const QString &in : { KeyCommand::kInputLeftArrow, KeyCommand::kInputRightArrow,
             KeyCommand::kInputUpArrow, KeyCommand::kInputDownArrow })
        all.insert(in, false);
    for (const char *name : { "FlashcardHard", "FlashcardGood", "FlashcardEasy", "ToggleExpand",
             "EditOutlineIncLevel", "EditOutlineDecLevel", "NewSiblingNote" })
        all.insert(QString::fromLatin1(name), false);
    k.study->keyAnswers().setAccepted(all);
    // The full list while nothing is being written is the reference for all four cases below. Its
    // size is asserted first, since a short list would make the later comparisons prove little.
    const QStringList everything = k.offered();
    ASSERT_EQ(everything.size(), 35) << everything.join(' ').toStdString();
    EXPECT_EQ(everything.first(), "z+100000") << "in the table's order";
    EXPECT_EQ(everything.last(), " +0");

    auto card = std::make_shared<FootNoteView>(
        NoteLineLink { .url = QStringLiteral("https://example.org") }, QRectF(0, 0, 300, 1));
    struct Case
    {
        const char *why;
        // Turns writing on or off in one place. An ASSERT inside such a function leaves that
        // function and not the test, so the comparisons after it still run.
        std::function<void(bool)> write;
    };
    const Case cases[] = {
        { "an inline comment of a card",
            [&](bool on) { k.reader->fNoteLineController->setEditingFootNoteView(on ? card : nullptr); } },
        { "the note editor's card", [&](bool on) { k.editor().noteEditor()->setWriting(on); } },
        { "the mind-map canvas",
            [&](bool on) {
                NoteSearchViewController &notebook = *k.study->fSearchViewController;
                // The canvas is opened just when writing starts. The call that ends writing must
                // find the same view again, so it does not open the canvas a second time.
                if (on)
                    notebook.showMindMap({});
                ASSERT_NE(notebook.mindmapView(), nullptr);
                notebook.mindmapView()->setWriting(on);
            } },
        { "the outline",
            [&](bool on) {
                NoteSearchViewController &notebook = *k.study->fSearchViewController;
                // Replaces the mind map of the case before with the outline, and for the same
                // reason does so just when writing starts.
                if (on)
                    notebook.showTableView({});
                ASSERT_NE(notebook.noteTableView(), nullptr);
                notebook.noteTableView()->setWriting(on);
            } },
    };
    // Eight entries go: four bare arrows, and the equals and minus keys both bare and with
    // Command. That leaves 35 - 8 = 27. Tab, Return, the full stop and space stay on offer during
    // writing.
    QStringList withoutPlainKeys = everything;
    for (const QString &gone : { KeyCommand::kInputLeftArrow + "+0", KeyCommand::kInputRightArrow + "+0",
             KeyCommand::kInputUpArrow + "+0", KeyCommand::kInputDownArrow + "+0", QString("=+0"),
             QString("-+0"), QString("=+100000"), QString("-+100000") })
        withoutPlainKeys.removeOne(gone);
    // removeOne does nothing when the entry is absent, so a misspelt entry would slip through. The
    // count shows that all eight were really there.
    ASSERT_EQ(withoutPlainKeys.size(), 27);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        c.write(true);
        // Whole lists are compared, so the order of the remaining keys counts too. Turning writing
        // off must bring back the full list, which also gives the next case its starting point.
        EXPECT_EQ(k.offered(), withoutPlainKeys);
        c.write(false);
        EXPECT_EQ(k.offered(), everything);
    }
}

TEST(KeyCommands, ACommentStopLocksTheKeyboardForHalfASecondWhileTouchesStillCount)
{
    ManualClock clock;
    struct Case
    {
        const char *why;
        QString key;
        // Takes the fixture as an argument because each case builds a new one. A keyboard lock or
        // an open editor from the first case thus cannot affect the second.
        std::function<void(Keys &)> open;
        QStringList heard; // the stand-in workspace's share of the stop
    };
    const Case cases[] = {
        // The open card editor takes the stop itself, before the workspace.
        { "Command-N in the note editor's comment", "n", [](Keys &k) { k.editor().startNoteEditMode({}); },
            {} },
        { "Command-Return in the popover editor", "\r", [](Keys &k) { k.openTextPopover(); },
            { "Workspace EditStopComment 0" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Keys k;
        k.study->keyAnswers().setAccepted({ { "EditStopComment", false }, { "FlashcardHard", false } });
        c.open(k);
        // The address serves as the name of the editor that has the keyboard, and the same one
        // must be given when it ends. With the keyboard taken, ordinary keys are refused, so an
        // accepted key here shows that the comment stop is looked at before the keyboard block.
        ui::Keyboard::shared().editorBegan(&k); // a native editor types the comment
        EXPECT_TRUE(k.root->canProcessKeyDown(c.key, kCmd, nullptr)) << "offered despite the keyboard";
        // Outside a comment these keys mean EditAddText and EditAddTitle. While a comment is open
        // they end it instead, and neither of those two commands may turn up among the events.
        k.root->keyDown(c.key, kCmd);
        EXPECT_EQ(k.heard.take(), c.heard);
        // The store exists just in the case that opened a card. Without this test, editor() would
        // open a new card in the popover case and ask that one.
        if (k.store)
            EXPECT_FALSE(k.editor().isCommenting()) << "the card editor ended its comment";
        // The stand-in workspace leaves the popover editor open; it holds the delayed calls
        // while it shows, so it goes here as the workspace's stop will close it.
        NotePopoverEditor::dismiss();
        EXPECT_TRUE(k.root->keyCommandDispatcher().isKeyboardLocked());

        fnd::Clock::advance(300);
        // The native editor gives the keyboard back while the lock still holds. What keeps the
        // next "1" from the workspace is therefore the lock and not the keyboard block.
        ui::Keyboard::shared().editorEnded(&k);
        k.root->keyDown("1", 0);
        EXPECT_EQ(k.heard.take(), QStringList()) << "ignored while locked";
        EXPECT_EQ(k.window->lastTouchDate(), fnd::Clock::now()) << "the ignored key still counts as a touch";
        // 300 + 199 = 499 ms after the stop the lock still holds, and one more millisecond ends it
        // at 500. The ignored key at 300 ms counted as a touch but did not start the half second
        // again.
        fnd::Clock::advance(199);
        EXPECT_TRUE(k.root->keyCommandDispatcher().isKeyboardLocked());
        fnd::Clock::advance(1);
        EXPECT_FALSE(k.root->keyCommandDispatcher().isKeyboardLocked()) << "unlocked 0.5 s after the stop";
        k.root->keyDown("1", 0);
        EXPECT_EQ(k.heard.take(), QStringList { "Workspace FlashcardHard 0" });
    }
}

TEST(KeyCommands, ANativeEditorTakesEveryKeyButTheCommentStopAndEscape)
{
    Keys k;
    // The workspace would accept FlashcardHard and BookMode, so their refusal below must come from
    // the keyboard block and not from a pane that declines.
    k.study->keyAnswers().setAccepted(
        { { "FlashcardHard", false }, { "BookMode", false }, { KeyCommand::kInputEscape, false } });
    ui::Keyboard::shared().editorBegan(&k);
    struct Case
    {
        QString key;
        unsigned flags;
        bool passes;
        QStringList heard;
    };
    // Menu commands such as BookMode, GoLibrary and BackupDB are held back just like typed keys.
    // Command-N is refused as well, because no comment is open here for it to end.
    const Case cases[] = {
        { "1", 0, false, {} },
        { "1", kCmd, false, {} },
        { "BookMode", 0, false, {} },
        { "GoLibrary", 0, false, {} },
        { "BackupDB", 0, false, {} },
        { "n", kCmd, false, {} },
        { KeyCommand::kInputEscape, 0, true, { "post EscapeCommand", "Workspace UIKeyInputEscape 0" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(k.root->canProcessKeyDown(c.key, c.flags, nullptr), c.passes);
        // The key is run even when it was refused. Not offering a command is not enough, since a
        // menu or a key event may still send it; it must have no effect either.
        k.root->keyDown(c.key, c.flags);
        EXPECT_EQ(k.heard.take(), c.heard);
    }
    EXPECT_EQ(k.offered(), QStringList { KeyCommand::kInputEscape + "+0" });
    // The keyboard state is shared by the process, so leaving the editor registered would block
    // the keys of the tests that follow.
    ui::Keyboard::shared().editorEnded(&k);
}

TEST(KeyCommands, WithAPopoverOnlyEscapeIsOfferedAndClosesOnlyThePopover)
{
    Keys k;
    k.study->keyAnswers().setAccepted(
        { { "BookMode", false }, { "NewSiblingNote", false }, { KeyCommand::kInputEscape, false } });
    k.root->popovers().present(
        std::make_shared<CvUIPopoverController>(std::make_shared<ui::ViewController>()), QRectF(),
        k.root->view(), ui::PopoverArrowDirectionAny);
    ASSERT_TRUE(k.root->popovers().current()->isPopoverVisible());
    struct Case
    {
        const char *why;
        int exportPages; // 0: no export dialog
        QString key;
        bool offered;
    };
    const Case cases[] = {
        { "a workspace command is not offered", 0, "BookMode", false },
        { "a root command neither", 0, "GoLibrary", false },
        { "Escape is", 0, KeyCommand::kInputEscape, true },
        { "Return on the export dialog's first page is not", 1, "\r", false },
        { "Return past its first page is", 2, "\r", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts without an export dialog, so its page count cannot come from the case
        // before. The last case leaves its two-page dialog open, and the Return after the loop
        // depends on that.
        k.root->dialogs().open().evernoteSettingController.reset();
        if (c.exportPages)
            k.exportDialog(c.exportPages);
        EXPECT_EQ(k.root->canProcessKeyDown(c.key, 0, nullptr), c.offered);
    }

    // Return past the first page accepts the export and goes on as a new sibling note.
    k.root->keyDown("\r", 0);
    EXPECT_EQ(k.heard.take(), (QStringList { "post AcceptNotebookExport", "Workspace NewSiblingNote 0" }));

    // Escape closes the popover and nothing else.
    auto presented = std::make_shared<ui::ViewController>();
    // Presented before the first Escape so that there is something else to close. It is still
    // there after that key, which shows that one press closes one thing.
    k.root->presentViewController(presented, false);
    k.root->keyDown(KeyCommand::kInputEscape, 0);
    EXPECT_EQ(k.root->popovers().current(), nullptr);
    EXPECT_EQ(k.heard.take(), QStringList()) << "neither posted nor forwarded";
    EXPECT_EQ(k.root->presentedViewController(), presented.get());

    // Without one it dismisses the presented controller, announces Escape and forwards it.
    k.root->keyDown(KeyCommand::kInputEscape, 0);
    EXPECT_EQ(k.root->presentedViewController(), nullptr);
    EXPECT_EQ(k.heard.take(), (QStringList { "post EscapeCommand", "Workspace UIKeyInputEscape 0" }));
}

TEST(KeyCommands, EscapeStopsThePdfExportOfTheReaderTheUserReadsIn)
{
    Keys k;
    k.study->keyAnswers().setAccepted({ { KeyCommand::kInputEscape, false } });
    // Escape is pressed three times: without a reader pane, with a pane that has no reader, and
    // with a reader. The first two must pass without harm, and each press still has to post its
    // notification, hence the count of 3 at the end.
    k.root->keyDown(KeyCommand::kInputEscape, 0); // no reader pane yet: nothing to stop
    k.root->setPanes({ k.study, k.reader, k.shelf });
    k.root->keyDown(KeyCommand::kInputEscape, 0); // a pane without a reader neither
    const auto reader = std::make_shared<BookViewController>();
    k.reader->setBookViewController(reader);
    // No document is opened or drawn; the flag is set by hand. The cancel request reads false just
    // before the key is pressed, so a true answer afterwards comes from Escape.
    reader->pdfExport().setSyncmode(true);
    ASSERT_FALSE(reader->cancelPdfExport());
    k.root->keyDown(KeyCommand::kInputEscape, 0);
    EXPECT_TRUE(reader->cancelPdfExport()) << "the export ends after the page it draws";
    EXPECT_EQ(k.heard.take().count("post EscapeCommand"), 3) << "the note editors still hear Escape";
}

TEST(KeyCommands, EscapeClosesAShownMenuFirst)
{
    Keys k;
    k.study->keyAnswers().setAccepted({ { KeyCommand::kInputEscape, false } });
    // The menu is shown in a window other than the root's. The dispatcher still has to find it,
    // because the shown menu is looked up for the whole process and not per window.
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
    auto menu = std::make_shared<ui::PopupMenu>(QList<ui::PopupMenu::Item> { { "Copy", [] {} } });
    ASSERT_TRUE(menu->showAtPoint({ 100, 100 }, window.get()));
    auto presented = std::make_shared<ui::ViewController>();
    k.root->presentViewController(presented, false);
    k.root->keyDown(KeyCommand::kInputEscape, 0);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "the menu is closed";
    EXPECT_EQ(k.root->presentedViewController(), presented.get()) << "and nothing else";
    k.root->keyDown(KeyCommand::kInputEscape, 0);
    EXPECT_EQ(k.root->presentedViewController(), nullptr) << "the next Escape goes on as ever";
}

TEST(KeyCommands, APopoverClosedByItsOwnButtonNoLongerHoldsTheKeys)
{
    Keys k;
    k.study->keyAnswers().setAccepted({ { "BookMode", false } });
    // The user guide stays the root's popover after its Close button took it off the screen.
    k.root->userGuide();
    ASSERT_TRUE(k.root->popovers().current());
    // The guide slides in with an animation. Two seconds on the animation clock bring that to its
    // end, so the visibility asserted next does not depend on real time.
    ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 2);
    ASSERT_TRUE(k.root->popovers().current()->isPopoverVisible());
    EXPECT_FALSE(k.root->canProcessKeyDown("GoLibrary", 0, nullptr)) << "the guide on screen holds the keys";
    // Dismissing the popover itself, and not through the root's slot, leaves the slot holding it.
    // Whether keys are blocked must therefore depend on the popover being visible, not on the slot
    // being filled.
    k.root->popovers().current()->dismissPopoverAnimated(false);
    ASSERT_TRUE(k.root->popovers().current()) << "still the root's";
    EXPECT_TRUE(k.root->canProcessKeyDown("GoLibrary", 0, nullptr));
    EXPECT_TRUE(k.root->canProcessKeyDown("BookMode", 0, nullptr));
}

// The cases share one fixture and build on each other, so their order matters: the iCloud setting
// made in the second is still on in the third, which just signs in. A new case belongs where the
// state left before it suits it.
TEST(KeyCommands, RootCommandsRunInTheRootAndStillReachThePanes)
{
    Keys k;
    auto &d = fnd::UserDefaults::standardUserDefaults();
    k.study->keyAnswers().setAccepted(
        { { "EditCopy", false }, { "StudyResearch", false }, { "BackupDB", false } });
    struct Case
    {
        const char *why;
        std::function<void()> arrange;
        QString command;
        bool offered;
        QStringList heard;
        // Most cases leave this at -1 and skip the check. The case that expects 1 starts from the
        // document-only layout, so the change of mode must come from StudyResearch.
        int modeAfter = -1; // the workspace's display mode afterwards; -1: any
    };
    const QString scratch = fnd::StandardFolders::temporaryFolder() + QStringLiteral("/scratch.bin");
    const Case cases[] = {
        { "GoiCloud without the setting is neither offered nor run", [] {}, "GoiCloud", false, {} },
        { "the setting signed out: not offered, but run on the setting alone",
            [&] { d.setBool(true, KeyCommandDispatcher::kUseICloudSyncKey); }, "GoiCloud", false,
            { "post iCloudManage" } },
        { "signed in: offered", [&] { k.icloud.signedIn = true; }, "GoiCloud", true,
            { "post iCloudManage" } },
        { "a command both panes accept runs in the workspace, then the shelf", [] {}, "BackupDB", true,
            { "Workspace BackupDB 0", "post BackupDB" } },
        { "a command the shelf declines runs in the workspace alone", [] {}, "EditCopy", true,
            { "Workspace EditCopy 0" } },
        { "GoLibrary leaves the workspace", [] {}, "GoLibrary", true, { "home" } },
        { "ClearTemp frees temporary storage (its file is gone below)",
            [&] { ASSERT_TRUE(writeScratch(scratch)); }, "ClearTemp", true, {} },
        { "ImportEvernote asks for the note-service import", [] {}, "ImportEvernote", true,
            { "post BookImportFromEvernote" } },
        { "ImportFromDropbox outside a review (the chooser the case before opened closed)",
            [&] { k.root->dismissPopover(); }, "ImportFromDropbox", true, { "post DropboxSelect" } },
        { "StudyResearch in mode 1 only opens the browser", [] {}, "StudyResearch", true,
            { "post WebDownload", "Workspace StudyResearch 0" } },
        { "StudyResearch in mode 2 without the note line makes room for it",
            [&] { k.study->setDisplayMode(StudyDisplayMode::DocumentOnly), k.heard.take(); }, "StudyResearch",
            true, { "post WebDownload", "Workspace StudyResearch 0" }, 1 },
        { "...but not when the note line shows",
            [&] {
                // Set again because the case before left the workspace in mode 1. With the note
                // line already showing, the same command must now leave the layout alone. The
                // events of the arrangement are dropped before the key is sent.
                k.study->setDisplayMode(StudyDisplayMode::DocumentOnly);
                k.reader->setNotemode(1);
                k.heard.take();
            },
            "StudyResearch", true, { "post WebDownload", "Workspace StudyResearch 0" } },
        { "a review takes ImportFromDropbox out of the root's answer",
            [&] { k.reader->fNoteLineController->setReviewMode(true); }, "ImportFromDropbox", false,
            { "post DropboxSelect" } },
        { "a key nothing accepts is dropped silently", [] {}, "q", false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        c.arrange();
        // Asked before the command runs, since running it can change the very state the answer
        // depends on. The two can differ: ImportFromDropbox in a review is not offered, yet still
        // posts when it is sent.
        EXPECT_EQ(k.root->canProcessKeyDown(c.command, 0, nullptr), c.offered);
        k.root->keyDown(c.command, 0);
        EXPECT_EQ(k.heard.take(), c.heard);
        if (c.modeAfter >= 0)
            EXPECT_EQ(int(k.study->displayMode()), c.modeAfter)
                << "the document makes room for the note line";
    }
    // ClearTemp leaves no event in the list, so the missing file is the evidence that it ran; its
    // arrangement asserted that the file had been written.
    EXPECT_FALSE(QFile::exists(scratch)) << "ClearTemp freed the temporary storage";
    EXPECT_EQ(k.study->displayMode(), StudyDisplayMode::DocumentOnly)
        << "the note line shown kept the document-only layout";
    d.removeObjectForKey(KeyCommandDispatcher::kUseICloudSyncKey);
}

TEST(KeyCommands, AvailabilityPassesTheCheckMarkOnAndTheAccountSwitcherTakesTheKeys)
{
    Keys k;
    // The library on screen: the workspace's own table answers nothing, only what the test names.
    k.study->view()->setHidden(true);
    // The value true asks for a check mark beside OutlineMode. The other two commands are left
    // out, so the workspace declines them and the answer must come from the shelf or from nobody.
    k.study->keyAnswers().setAccepted({ { "OutlineMode", true } });
    struct Case
    {
        QString command;
        bool offered;
        bool checked;
        const char *why;
    };
    const Case cases[] = {
        { "OutlineMode", true, true, "the workspace's mark" },
        { "BackupDB", true, false, "the shelf's command, without a mark, when the workspace declines" },
        { "FullNotesMode", false, false, "no pane runs it: the menu item is disabled" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Starts as false in each round, so a mark left by OutlineMode cannot pass for one set by
        // BackupDB.
        bool checked = false;
        EXPECT_EQ(k.root->canProcessKeyDown(c.command, 0, &checked), c.offered);
        EXPECT_EQ(checked, c.checked);
    }
    // The account switcher on screen: pane commands are not offered, the root's still are.
    k.reader->fUserSwitchController = std::make_shared<CvUIUserSwitchController>();
    k.window->addSubview(k.reader->fUserSwitchController->sharedView());
    EXPECT_FALSE(k.root->canProcessKeyDown("OutlineMode", 0, nullptr));
    EXPECT_TRUE(k.root->canProcessKeyDown("GoLibrary", 0, nullptr));
}

TEST(KeyCommands, TheOpenCardEditorTakesTheKeysItAcceptsBeforeTheWorkspace)
{
    ManualClock clock;
    Keys k;
    // The workspace accepts EditCopy too. Hearing nothing from it after Command-C therefore shows
    // that the card editor was asked first and kept the key.
    k.study->keyAnswers().setAccepted({ { "EditCopy", false }, { "FlashcardGood", false } });
    NoteEditView &editor = k.editor();
    // The general pasteboard is shared, so it is emptied first; a link found on it later must have
    // been put there by this copy. It ends in N1, the noteid given by editor().
    ui::Pasteboard::generalPasteboard()->setItems({});

    ASSERT_TRUE(k.root->canProcessKeyDown("c", kCmd, nullptr));
    k.root->keyDown("c", kCmd);
    EXPECT_EQ(k.heard.take(), QStringList()) << "the editor copied, the workspace heard nothing";
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->dataForPasteboardType(ui::PasteboardType::kNoteLink),
        QByteArray("revuvivudivud://notecopy/N1"));

    // "2" becomes FlashcardGood. The open card declines it, and the key goes on to the workspace
    // instead of being swallowed.
    k.root->keyDown("2", 0);
    EXPECT_EQ(k.heard.take(), QStringList { "Workspace FlashcardGood 0" }) << "no review: the editor refuses";

    QStringList closed;
    // The event recorder does not listen for this name, so the test needs its own handler to see
    // that Escape closed the card.
    const quint64 id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kCancelEditNote, nullptr, [&closed](const fnd::Notification &n) { closed << n.name(); });
    k.root->keyDown(KeyCommand::kInputEscape, 0);
    EXPECT_EQ(k.heard.take(), QStringList { "post EscapeCommand" });
    EXPECT_EQ(closed, QStringList { "CancelEditNote" }) << "Escape closes the card editor";
    // Asks the note line and not editor(), which would open a new card as soon as the old one is
    // gone. The reference is used for its address alone.
    EXPECT_NE(k.reader->fNoteLineController->noteEditView(), &editor);
    // The handler writes into a local list, and the fixture's destructor posts the same
    // notification after that list is gone. It must be removed before the test ends.
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
}

namespace {

// The dispatcher on its own: a plain controller in a window stands for the root (its popover and
// what it presents are what the user sees), with no workspace or shelf yet, and a stand-in of what
// the dispatcher asks of the root beyond its panes.
struct LoneKeyHost : KeyCommandHost
{
    void clearTempStorage() override { }
    iCloudSyncManager *icloudSyncManager() const override { return icloud; }
    // Gives out a plain pointer while the host keeps ownership. With no chooser set it is null,
    // which stands for no export dialog.
    ui::ViewController *exportChooser() const override { return chooser.get(); }

    iCloudSyncManager *icloud = nullptr;
    std::shared_ptr<ui::NavigationController> chooser;
};

// No reader open: the reader requests go nowhere.
struct NoReader : ReaderRequests
{
    void quickLookAt(const QPointF &, const ui::View *) override { }
    void smartZoomAt(const QPointF &, const ui::View *) override { }
    void escape() override { }
};

struct LoneKeys
{
    LoneKeys()
    {
        // Under a manual clock, animations move just when somebody advances it, so nothing changes
        // between two key presses. The setting is shared by the process and is undone in the
        // destructor.
        ui::AnimationClock::shared().setManual(true);
        window->setRootViewController(panes.root);
        panes.root->view()->setFrame(window->bounds());
    }
    ~LoneKeys()
    {
        // Closed without animation, so the popover does not depend on a clock that the next line
        // sets running by itself.
        popovers.dismiss(RootPopoverSlot::Animation::None);
        ui::AnimationClock::shared().setManual(false);
    }
    void showPopover()
    {
        popovers.present(std::make_shared<CvUIPopoverController>(std::make_shared<ui::ViewController>()),
            QRectF(), panes.root->view(), ui::PopoverArrowDirectionAny);
    }

    rootstandin::Panes panes;
    LoneKeyHost host;
    NoReader reader;
    RootPopoverSlot popovers;
    // The dispatcher is built from the four members above, so they must be declared before it and
    // outlive it. It sees later changes to them: tests swap the engine or the chooser on the host
    // between two keys.
    KeyCommandDispatcher keys { panes, host, reader, popovers };
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 900, 600));
    Heard heard;
};

TEST(KeyCommandsOnTheirOwn, TheICloudCommandIsOfferedOnlyWithTheSettingAndASignedInEngine)
{
    // The engine is declared before the fixture because the host keeps a plain pointer to it and
    // must not outlive it.
    auto &d = fnd::UserDefaults::standardUserDefaults();
    SignedIn engine;
    struct Case
    {
        bool setting;
        iCloudSyncManager *icloud;
        bool signedIn;
        bool offered;
        QStringList heard; // running it anyway
        const char *why;
    };
    // Offering needs three things: the setting, an engine and a signed-in account. Running needs
    // the setting alone. The first row is signed in but lacks the setting, so neither happens; the
    // second has no engine at all, and the dispatcher must cope with a null pointer there.
    const Case kCases[] = {
        { false, &engine, true, false, {}, "without the setting: neither offered nor run" },
        { true, nullptr, false, false, { "post iCloudManage" },
            "no engine: not offered, run on the setting" },
        { true, &engine, false, false, { "post iCloudManage" }, "signed out: not offered" },
        { true, &engine, true, true, { "post iCloudManage" }, "signed in: offered" },
    };
    LoneKeys k;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        d.setBool(c.setting, KeyCommandDispatcher::kUseICloudSyncKey);
        k.host.icloud = c.icloud;
        engine.signedIn = c.signedIn;
        EXPECT_EQ(k.keys.canProcessKeyDown("GoiCloud", 0, nullptr), c.offered);
        k.keys.keyDown("GoiCloud", 0);
        EXPECT_EQ(k.heard.take(), c.heard);
    }
    d.removeObjectForKey(KeyCommandDispatcher::kUseICloudSyncKey);
}

TEST(KeyCommandsOnTheirOwn, ReturnAcceptsTheExportPastItsFirstPageAndEscapeClosesOneThingAtATime)
{
    LoneKeys k;
    k.showPopover();
    // The chooser starts with one page, on which Return has nothing to accept. The push two lines
    // further on makes it two, and the same key becomes available although the popover still
    // blocks ordinary commands.
    k.host.chooser = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    EXPECT_FALSE(k.keys.canProcessKeyDown("\r", 0, nullptr)) << "the chooser's first page";
    k.host.chooser->pushViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_TRUE(k.keys.canProcessKeyDown("\r", 0, nullptr)) << "past it";
    k.keys.keyDown("\r", 0);
    // There is no workspace here to receive Return as a new sibling note, so the accepted export
    // is the single event.
    EXPECT_EQ(k.heard.take(), QStringList { "post AcceptNotebookExport" });

    auto presented = std::make_shared<ui::ViewController>();
    k.panes.root->presentViewController(presented, false);
    k.keys.keyDown(KeyCommand::kInputEscape, 0);
    EXPECT_TRUE(k.popovers.isEmpty()) << "the popover first";
    EXPECT_EQ(k.panes.root->presentedViewController(), presented.get());
    k.keys.keyDown(KeyCommand::kInputEscape, 0);
    EXPECT_EQ(k.panes.root->presentedViewController(), nullptr) << "then what the root presents";
    // Two Escapes were pressed since the last take but one post is found. The press that closed
    // the popover therefore announced nothing, and the post belongs to the one that dismissed the
    // presented controller.
    EXPECT_EQ(k.heard.take(), QStringList { "post EscapeCommand" });
}

} // namespace
