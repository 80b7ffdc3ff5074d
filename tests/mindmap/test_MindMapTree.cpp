// Loading a notebook into a forest: its sources, loops and double parents cut, child lists
// repaired only by loads for the screen, links between notes, unplaced roots given places.
#include "MindMapFixture.h"

#include "mindmap/MindMapTree.h"
#include "model/CvBook.h"

#include <QProcess>

#include <climits>
#include <functional>

using namespace mindmaptest;

namespace {

// Qt takes the message handler as a plain function pointer, which cannot carry state, so the
// messages go to a global list. Tests that use it clear it first.
QStringList g_log;
void collectLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

QStringList ids(const QList<std::shared_ptr<MindMapNote>> &nodes)
{
    QStringList out;
    for (const auto &n : nodes)
        out.append(n->note()->noteid());
    // Sorted, so that comparisons do not depend on the order of the loaded nodes. childIds keeps
    // the order, because there it is part of the result.
    out.sort();
    return out;
}

QStringList childIds(const MindMapTreeResult &tree, const QString &id)
{
    for (const auto &n : tree.notes) {
        if (n->note()->noteid() == id) {
            QStringList out;
            for (const auto &c : n->childNotes())
                out.append(c->note()->noteid());
            return out;
        }
    }
    // A made-up entry tells a note that was not loaded from one that has no children, which gives
    // an empty list.
    return { "(not loaded)" };
}

} // namespace

class MindMapTreeTest : public MindMapTest
{
protected:
    // A and B list each other (A changed last keeps B); C lists D twice, itself, a hidden note and
    // a deleted one; D links to E twice with different texts and to a note of another notebook; E
    // links back; F's subtree G, K; P has a stored position; a merged member; the book's own notes.
    void fill()
    {
        topic("T1");
        topic("T2");
        auto book = insert(QStringLiteral("Book"), { { "md5", kBook }, { "md5long", kBookLong } });
        // The number is the order of change, higher meaning later. It decides which of two parents
        // keeps a child: A with 20 wins over B with 19.
        note("A", 20, { { "notetitle", "a" }, { "mindlinks", "B|C" } });
        note("B", 19, { { "notetitle", "b" }, { "mindlinks", "A" } });
        note("C", 18, { { "notetitle", "c" }, { "mindlinks", "D|D|C|H|gone" } });
        // The first two texts give two links to E, one labelled "see" and one with an empty text.
        // The third points to Z, which belongs to T2 and so is no node of this map.
        note("D", 17,
            { { "notetitle", "d" },
                { "notes",
                    QVariantList {
                        QVariantMap { { "type", "TextNote" }, { "text", "see revuvivudivud://note/E" } },
                        QVariantMap { { "type", "TextNote" }, { "text", "revuvivudivud://note/E" } },
                        QVariantMap { { "type", "TextNote" }, { "text", "revuvivudivud://note/Z" } } } } });
        note("E", 16,
            { { "notetitle", "e" },
                { "notes",
                    QVariantList {
                        QVariantMap { { "type", "TextNote" }, { "text", "revuvivudivud://note/D" } } } } });
        note("H", 15, { { "notetitle", "hidden" }, { "zindex", INT_MIN } });
        // M belongs to the map's topic but is grouped under A, so it must not turn up as a node of
        // its own.
        note("M", 14, { { "notetitle", "merged" }, { "groupnoteid", "A" } });
        note("F", 13, { { "notetitle", "focus" }, { "mindlinks", "G" } });
        note("G", 12, { { "notetitle", "g" }, { "mindlinks", "K" } });
        note("K", 11, { { "notetitle", "k" } });
        note("P", 10, { { "notetitle", "placed" }, { "mindpos", "100.000000,200.500000" } });
        note("Z", 9, { { "topicid", "T2" } });
        // O1 and O2 have no topic and name the book by its long and its short identity. Both must
        // be found when the book itself is loaded as a map.
        note("O1", 8, { { "topicid", QVariant() }, { "bookmd5", kBookLong } });
        note("O2", 7, { { "topicid", QVariant() }, { "bookmd5", kBook } });
        ASSERT_TRUE(tool()->savedb());
    }
    QString dump() const
    {
        QProcess sqlite;
        // The dump comes from the sqlite3 command-line program, which has to be installed. It
        // reads the store file, so it shows only what has been saved.
        sqlite.start("sqlite3", { m_services->storePath(), ".dump" });
        // A program that fails to start makes this false. Without the check, two empty dumps would
        // compare as equal.
        EXPECT_TRUE(sqlite.waitForFinished(20000));
        return QString::fromUtf8(sqlite.readAllStandardOutput());
    }
};

TEST_F(MindMapTreeTest, AScreenLoadCutsLoopsAndRepairsTheListsThatLooped)
{
    fill();
    g_log.clear();
    // The handler is in place only for the load, so messages from the setup and from later queries
    // do not enter the count.
    const QtMessageHandler previous = qInstallMessageHandler(collectLog);
    const MindMapTreeResult tree = LoadMindMapTree({}, "T1", false, false, {});
    qInstallMessageHandler(previous);

    // T1 holds eleven notes; without the hidden H and the merged M, nine remain.
    EXPECT_EQ(ids(tree.notes), (QStringList { "A", "B", "C", "D", "E", "F", "G", "K", "P" }))
        << "no hidden, merged or foreign notes";
    EXPECT_EQ(childIds(tree, "A"), (QStringList { "B", "C" })) << "A changed last keeps B";
    EXPECT_EQ(childIds(tree, "B"), QStringList {});
    EXPECT_EQ(childIds(tree, "C"), QStringList { "D" }) << "once, and not itself";
    // Only loops and double parents are logged. The hidden and the deleted note in C's list are
    // left out of the map without this message.
    EXPECT_EQ(g_log.count("MindMap note loop error!"), 3) << "B's A, C's second D, C itself";

    // Stored at once: B's list is gone, C's keeps the hidden note and drops the deleted one.
    EXPECT_EQ(rows("select noteid || '=' || coalesce(mindlinks, 'nil') from e_BookNote where noteid in "
                   "('A', 'B', 'C') order by noteid"),
        (QStringList { "A=B|C", "B=nil", "C=D|H" }));
    // The repair dates the changed note with the current time. A's list was sound, so A keeps its
    // old date.
    EXPECT_EQ(tool()->getNoteFromId("C")->note_date(), kNow);
    EXPECT_NE(tool()->getNoteFromId("A")->note_date(), kNow);

    // Links as a set of {source, target, text}; the foreign target makes none.
    QStringList links;
    for (const MindMapLink &l : tree.links)
        links.append(l.srcNote->note()->noteid() + ">" + l.dstNote->note()->noteid() + ":" + l.linkText);
    // The order of the links is not part of the contract, so they are compared sorted, each
    // written as source, target and text.
    links.sort();
    EXPECT_EQ(links, (QStringList { "D>E:", "D>E:see", "E>D:" }));
    // The reverse table is keyed by the target's id: both links from D are found under E, and the
    // one from E under D.
    EXPECT_EQ(tree.reverse.value("E").size(), 2);
    EXPECT_EQ(tree.reverse.value("D").size(), 1);

    // The placed root keeps its stored position; the others were placed from the start.
    for (const auto &n : tree.notes) {
        if (n->note()->noteid() == "P") {
            // Stored positions are relative to 480000 on both axes, so 100 and 200.5 become 480100
            // and 480200.5.
            EXPECT_EQ(n->frame().topLeft(), QPointF(480100, 480200.5));
        }
        if (n->note()->noteid() == "F") {
            // A and E are unplaced roots as well and changed later than F, so it is the order of
            // the fetch, not the date, that hands out the first place.
            EXPECT_EQ(n->frame().topLeft(), QPointF(490000, 490000)) << "the first unplaced root fetched";
        }
    }
    EXPECT_EQ(tree.notes.last()->note()->noteid(), "P") << "placed nodes come last";
}

TEST_F(MindMapTreeTest, AnOffScreenLoadWritesNothingAndIgnoresTheFocus)
{
    fill();
    ASSERT_TRUE(tool()->getTopicFromId("T1")->setOptions({ { "FocusNoteId", "F" } }));
    // The focus is saved before the first dump. Otherwise the save after the load would write it
    // and the two dumps would differ for that reason alone.
    ASSERT_TRUE(tool()->savedb());
    const QString before = dump();
    const MindMapTreeResult tree = LoadMindMapTree({}, "T1", true, false, {});
    // With the focus honoured there would be two nodes, G and K.
    EXPECT_EQ(tree.notes.size(), 9);
    EXPECT_EQ(childIds(tree, "C"), QStringList { "D" }) << "cut in the map all the same";
    // Saving again pushes out changes the load may have left on records in memory, so the dump
    // below would show them too.
    ASSERT_TRUE(tool()->savedb());
    EXPECT_EQ(dump(), before);
}

TEST_F(MindMapTreeTest, SourcesOfAMap)
{
    fill();
    auto t1 = tool()->getTopicFromId("T1");
    ASSERT_TRUE(t1->setOptions({ { "FocusNoteId", "F" } }));
    // The focus note is the root of what is shown and is not a node itself, so only its child and
    // grandchild are left.
    EXPECT_EQ(ids(LoadMindMapTree({}, "T1", false, false, {}).notes), (QStringList { "G", "K" }))
        << "the focus subtree without the focus note";
    // An id that matches no note must not leave the map empty: the load falls back to the whole
    // topic.
    ASSERT_TRUE(t1->setOptions({ { "FocusNoteId", "vanished" } }));
    EXPECT_EQ(LoadMindMapTree({}, "T1", false, false, {}).notes.size(), 9) << "a vanished focus note";
    EXPECT_EQ(
        ids(LoadMindMapTree(kBookLong, kBookLong, false, false, {}).notes), (QStringList { "O1", "O2" }))
        << "a book's own notes on either identity";
    EXPECT_TRUE(BuildMindMapTree({}, false, 500, false, {}, true).notes.isEmpty());
    EXPECT_TRUE(BuildMindMapTree({}, false, 500, false, {}, true).reverse.isEmpty());
    EXPECT_TRUE(BuildMindMapTree({ nullptr }, false, 500, false, {}, true).notes.isEmpty())
        << "no record, no node";
}

TEST_F(MindMapTreeTest, UnplacedRootsFillColumnsThenTheNextColumn)
{
    topic("T1");
    QList<std::shared_ptr<CvBookNote>> notes;
    // The notes carry the same change number and no content, so only their order in the list can
    // decide the places and they come out equally tall.
    for (int i = 0; i < 100; ++i)
        notes.append(note(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), 0));
    const MindMapTreeResult tree = BuildMindMapTree(notes, false, 500, false, {}, false);
    ASSERT_EQ(tree.notes.size(), 100);
    const qreal h = tree.notes[0]->frame().height();
    EXPECT_EQ(tree.notes[0]->frame().topLeft(), QPointF(490000, 490000));
    EXPECT_EQ(tree.notes[1]->frame().topLeft(), QPointF(490000, 490000 + h + 50));
    EXPECT_EQ(tree.notes[2]->frame().topLeft(), QPointF(490000, 490000 + 2 * (h + 50)));
    // Counts the nodes of the first column; the index where it stops is the first node of the
    // second.
    qsizetype next = 0;
    while (next < tree.notes.size() && tree.notes[next]->frame().x() == 490000)
        ++next;
    ASSERT_LT(next, tree.notes.size());
    // The next column starts one node width of 500 and a gap of 50 further right, at the top
    // again.
    EXPECT_EQ(tree.notes[next]->frame().topLeft(), QPointF(490550, 490000));
    // One more node under the last one would have started below 499500, so the column was not left
    // early.
    EXPECT_GT(tree.notes[next - 1]->frame().y() + h + 50, 499500) << "the column was full";
}

// A rebuild that takes the previous build's nodes as its cache shows what a build without one
// shows: the same places, lines and switches, after edits that move, recolour and collapse. So
// does the map's own load (its notes read as columns, records read only for changed notes), which
// also hands each unchanged note's record on from the cache.
TEST_F(MindMapTreeTest, ARebuildFromTheCacheShowsWhatAFreshBuildShows)
{
    // R holds X, Y and W; Z and V hang in a chain under X, and U under W. Edits can therefore hit
    // a leaf, a deep node and a node with siblings.
    topic("T1");
    QList<std::shared_ptr<CvBookNote>> notes {
        note("R", 9, { { "notetitle", "root" }, { "mindlinks", "X|Y|W" } }),
        note("X", 8, { { "notetitle", "x" }, { "mindlinks", "Z" } }), note("Y", 7, { { "notetitle", "y" } }),
        note("Z", 6, { { "notetitle", "z" }, { "mindlinks", "V" } }), note("V", 5, { { "notetitle", "v" } }),
        note("W", 4, { { "notetitle", "w" }, { "mindlinks", "U" } }), note("U", 3, { { "notetitle", "u" } })
    };
    const auto byId = [](const MindMapTreeResult &tree) {
        MindMapNodeCache out;
        for (const auto &n : tree.notes)
            out.insert(n);
        return out;
    };
    // Writes what a node shows as one line of text, so a mismatch names the node and the property.
    // Of the shapes it holds only the number of path elements; pathsOf compares the paths
    // themselves.
    const auto shown = [](const MindMapTreeResult &tree) {
        QStringList out;
        for (const auto &n : tree.notes) {
            const QRectF f = n->frame();
            QString line = QStringLiteral("%1 %2,%3").arg(n->noteid()).arg(f.x()).arg(f.y());
            line += QStringLiteral(" %1x%2").arg(f.width()).arg(f.height());
            const auto parent = n->parentNote();
            line += QStringLiteral(" under %1").arg(parent ? parent->noteid() : QStringLiteral("-"));
            line += QStringLiteral(" %1%2%3%4 %5")
                        .arg(n->hidden() ? "hidden " : "", n->deactive() ? "dimmed " : "",
                            n->leftMode() ? "left " : "", n->expandSwitch() ? "open" : "closed")
                        .arg(n->lastNoteSubIndex());
            for (const MindMapShape &s : n->childShapeLayers() + n->switchLayer())
                line += QStringLiteral(" [%1 %2 %3]")
                            .arg(s.noteid, s.strokeColor.hexText())
                            .arg(s.path.elements().size());
            out.append(line);
        }
        return out;
    };
    const auto pathsOf = [](const MindMapTreeResult &tree) {
        QList<MindMapShape> out;
        for (const auto &n : tree.notes) {
            // Only roots are asked, since getAllPaths gathers the lines of the tree below them.
            if (!n->parentNote())
                out.append(n->getAllPaths(false));
        }
        return out;
    };
    MindMapTreeResult previous = BuildMindMapTree(notes, false, 500, false, {}, false);
    // Two chains run side by side through the steps: one builds from the records in hand, the
    // other loads the topic. Each takes its own last result as its cache.
    MindMapTreeResult loaded = LoadMindMapTree({}, "T1", false, false, {});
    // A load may return the nodes in another order than the list built by hand, so its lines are
    // sorted before they are compared.
    const auto sorted = [](QStringList lines) {
        lines.sort();
        return lines;
    };
    const auto edit = [&](const QString &id, const char *key, const QVariant &value) {
        for (const auto &n : notes) {
            if (n->noteid() == id) {
                n->setValue(QString::fromLatin1(key), value);
                // Moving the change date on is what marks the note as changed. An edit without it
                // could leave the cached node in use with its old content.
                n->setNote_date(n->note_date().addSecs(1));
            }
        }
    };
    struct Step
    {
        const char *what;
        std::function<void()> change;
    };
    // The edits add up from step to step. U, for example, is listed by W from the start and moves
    // to Y once Y, which changed later, lists it too.
    const QList<Step> steps {
        { "nothing changed", [] {} },
        { "a taller child moves its siblings",
            [&] { edit("Y", "notetitle", QString(300, QLatin1Char('y'))); } },
        { "a recoloured child's line takes its colour",
            [&] { edit("X", "highlight_style", "tarnel-annotation3"); } },
        { "a deeper node grows", [&] { edit("V", "notetitle", QString(200, QLatin1Char('v'))); } },
        { "a collapsed node", [&] { edit("W", "mindclose", true); } },
        { "a child list re-ordered", [&] { edit("R", "mindlinks", "W|Y|X"); } },
        { "a child taken over by a note changed later", [&] { edit("Y", "mindlinks", "U"); } },
        { "a collapsed node opened again", [&] { edit("W", "mindclose", false); } },
    };
    // What the map on screen leaves on its nodes (dimmed by a filter, hidden while dragged,
    // tapped) never passes to the next build: a node handed on shows as a new one.
    const auto touch = [](const MindMapTreeResult &tree) {
        for (const auto &n : tree.notes) {
            n->setDeactive(true);
            n->setHidden(true);
            n->setLeftMode(true);
            n->checkTapCharIndex(n->frame().topLeft() + QPointF(40, 40));
        }
    };
    for (const Step &step : steps) {
        step.change();
        touch(previous);
        touch(loaded);
        // Built with an empty cache, this is the reference for both chains in this step.
        const MindMapTreeResult fresh = BuildMindMapTree(notes, false, 500, false, {}, false);
        previous = BuildMindMapTree(notes, false, 500, false, byId(previous), false);
        EXPECT_EQ(shown(previous), shown(fresh)) << step.what;
        EXPECT_EQ(pathsOf(previous), pathsOf(fresh)) << step.what;

        const MindMapNodeCache cache = byId(loaded);
        // Keeps the last load's nodes by id, because the variable is overwritten by the next load
        // and the records have to be compared across the two.
        QHash<QString, std::shared_ptr<MindMapNote>> before;
        for (const auto &n : loaded.notes)
            before.insert(n->noteid(), n);
        loaded = LoadMindMapTree({}, "T1", false, false, cache);
        EXPECT_EQ(sorted(shown(loaded)), sorted(shown(fresh))) << step.what << ", loaded";
        EXPECT_EQ(pathsOf(loaded), pathsOf(fresh)) << step.what << ", loaded";
        for (const auto &n : loaded.notes) {
            // An assertion that stops the test: for a missing id the hash would return a null
            // pointer, and the next line would dereference it.
            ASSERT_TRUE(before.contains(n->noteid())) << n->noteid().toStdString();
            EXPECT_EQ(n->note(), before.value(n->noteid())->note()) << "one record per note";
            // A node taken from the cache must show the record's present title, not the one it was
            // first built with.
            EXPECT_EQ(n->content().notetitle, n->note()->notetitle()) << n->noteid().toStdString();
        }
    }
}

TEST_F(MindMapTreeTest, AChainOfFiveThousandNotesLoadsAndLaysOut)
{
    topic("T1");
    constexpr int kDepth = 5000;
    for (int i = 0; i < kDepth; ++i)
        note(QStringLiteral("n%1").arg(i), i,
            { { "mindlinks", i + 1 < kDepth ? QStringLiteral("n%1").arg(i + 1) : QVariant() } });
    ASSERT_TRUE(tool()->savedb());
    const MindMapTreeResult tree = LoadMindMapTree({}, "T1", true, false, {});
    ASSERT_EQ(tree.notes.size(), kDepth);
    std::shared_ptr<MindMapNote> root;
    for (const auto &n : tree.notes) {
        if (!n->parentNote())
            root = n;
    }
    ASSERT_TRUE(root);
    // All 5000 nodes hang below this one root, so the chain was not cut anywhere.
    EXPECT_EQ(root->getAllNotes(true).size(), kDepth);
    // Each level lies 750 further right, a node width of 500 and a gap of 250, so the whole is 500
    // + 4999 * 750 = 3749750 wide.
    EXPECT_EQ(root->allBounds().width(), 500 + (kDepth - 1) * 750.0);
}
