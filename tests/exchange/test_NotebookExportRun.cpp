// The run every notebook export shares: its note table in outline order (tree repair saved to the
// store without touching `note_date`, hidden and merged notes left out, roots by the notebook's
// list and by their earliest notes), and the hand-over of the written file through the save panel.
#include "ExportFixture.h"

#include "exchange/ExportIds.h"
#include "exchange/ExportNoteTable.h"
#include "exchange/NotebookExportOperation.h"
#include "model/CvBookNote.h"
#include "platform/services/SafeReplace.h"

#include <QDateTime>

namespace {

using namespace exporttest;

// An export whose file lists the table: one line "<id> <level>" per entry, or a failure.
class TableExport : public NotebookExportOperation
{
public:
    explicit TableExport(bool fails = false)
        : NotebookExportOperation(kTopic, {})
        , m_fails(fails)
    {
    }
    QString workFolder;

protected:
    Written writeExport(const QString &work, const ExportNoteTable &table) override
    {
        workFolder = work;
        if (m_fails)
            return { {}, QStringLiteral("the template is missing") };
        QByteArray text;
        for (const auto &entry : table.entries())
            text += entry->note->noteid().toUtf8() + ' ' + QByteArray::number(entry->level) + '\n';
        const QString path = work + QStringLiteral("/Table.txt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return { {}, QStringLiteral("cannot write") };
        return { path, {} };
    }
    QString fileType() const override { return QStringLiteral("txt"); }

private:
    bool m_fails;
};

QVariant pdf(int page)
{
    return page;
}

class NotebookExportRun : public ExportTest
{
protected:
    // The value of `column` of the note stored with `id`, read from the store file by sqlite3.
    QString stored(const QString &id, const char *column)
    {
        const vltest::ToolRun run = outside(QStringLiteral("sqlite3"),
            { m_services->storePath(),
                QStringLiteral("select ifnull(%1,'<null>') from e_BookNote where noteid = '%2'")
                    .arg(QLatin1String(column), id) });
        EXPECT_TRUE(run.ok()) << run.err.toStdString();
        return run.out.trimmed();
    }
};

} // namespace

TEST_F(NotebookExportRun, TheTableIsTheRepairedTreeInOutlineOrderAndTheRepairIsSaved)
{
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    const QDateTime early = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QDateTime late = early.addSecs(60);
    addTopic(QStringLiteral("Tree"), QStringLiteral("R1|R2"));
    // Store order is insertion order.
    addNote("R2", { { attr::kStartpage, pdf(9) }, { attr::kStartpos, "0,0" } });
    addNote("P1",
        { { attr::kMindlinks, "C|P1" }, { attr::kStartpage, pdf(3) }, { attr::kStartpos, "10,500" },
            { attr::kNoteDate, old } });
    addNote("P2", { { attr::kMindlinks, "C|X" }, { attr::kNoteDate, old } });
    addNote("C", { { attr::kMindlinks, "P1" }, { attr::kStartpage, pdf(1) }, { attr::kStartpos, "0,0" } });
    addNote("H", { { attr::kMindlinks, "HV" }, { attr::kZindex, qint32(0x80000000u) } });
    addNote("HV", { { attr::kStartpage, pdf(2) }, { attr::kStartpos, "0,100" } });
    addNote("M", { { attr::kMindlinks, "MV" }, { attr::kGroupnoteid, "R1" } });
    addNote("MV", { { attr::kStartpage, pdf(4) }, { attr::kStartpos, "0,0" } });
    addNote(
        "R1", { { attr::kMindlinks, "H|A2|M" }, { attr::kStartpage, pdf(8) }, { attr::kStartpos, "0,0" } });
    addNote("A2", {});
    // Under one point apart on one page: the earlier highlight first, whatever x says.
    addNote("A",
        { { attr::kStartpage, pdf(5) }, { attr::kStartpos, "100,300.2" }, { attr::kHighlightDate, late } });
    addNote("B",
        { { attr::kStartpage, pdf(5) }, { attr::kStartpos, "150,300.5" }, { attr::kHighlightDate, early } });
    // EPUB paths: "[n]|m" numbers decide; a missing position falls back to the ids, descending.
    addNote("E1", { { attr::kStartpage, pdf(7) }, { attr::kStartpos, "/4/2/[12]|30" } });
    addNote("E2", { { attr::kStartpage, pdf(7) }, { attr::kStartpos, "/4/2/[12]|7" } });
    addNote("ZE3", { { attr::kStartpage, pdf(7) } });
    save();

    auto operation = std::make_shared<TableExport>();
    run(operation);
    ASSERT_EQ(panel.requests().size(), 1);
    EXPECT_EQ(panel.requests().first().fileType, QStringLiteral("txt"));
    EXPECT_EQ(panel.requests().first().folder, downloads()) << "the panel starts in Downloads";
    EXPECT_EQ(readFile(operation->exportFilePath()),
        QByteArray("P2 0\n" // a tree without pages counts as page 0
                   "P1 0\nC 1\n" // C stays under P1, the first parent in store order
                   "HV 0\n" // the visible child of a hidden note is a root
                   "MV 0\n" // so is the child of a merged note
                   "B 0\nA 0\n" // under one point apart: by highlight date
                   "ZE3 0\nE2 0\nE1 0\n"
                   "R1 0\nA2 1\n" // the notebook's own roots last, in its order
                   "R2 0\n"));

    EXPECT_EQ(stored("P1", "mindlinks"), QStringLiteral("C")) << "the self link is dropped";
    EXPECT_EQ(stored("P2", "mindlinks"), QStringLiteral("X")) << "the second parent loses C; X stays";
    EXPECT_TRUE(stored("C", "mindlinks") == QStringLiteral("") || stored("C", "mindlinks") == "<null>")
        << "the ancestor link is dropped";
    EXPECT_EQ(stored("R1", "mindlinks"), QStringLiteral("H|A2|M")) << "hidden and merged ids stay";
    EXPECT_EQ(stored("H", "mindlinks"), QStringLiteral("HV"));
    const auto p1 = noteOnDisk("P1");
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1->value(attr::kNoteDate).toDateTime(), old) << "the repair leaves note_date alone";
    EXPECT_EQ(tool()->getNoteFromId("P2")->mindlinks(), QStringLiteral("X"))
        << "merged into the main context";
    panel.complete({});
}

TEST_F(NotebookExportRun, CancellingWritesNothingAndConfirmingReplacesOnlyACompleteCopy)
{
    addTopic(QStringLiteral("Hand over"));
    addNote("N", { { attr::kNotetitle, "one" } });
    save();
    QDir().mkpath(downloads());
    const QString chosen = downloads() + QStringLiteral("/Chosen.txt");
    QFile::remove(chosen);

    auto cancelled = std::make_shared<TableExport>();
    run(cancelled);
    ASSERT_TRUE(panel.isOpen());
    EXPECT_TRUE(panel.requests().last().fileName.startsWith(QStringLiteral("Table")));
    panel.complete({});
    EXPECT_FALSE(QFileInfo::exists(chosen));
    EXPECT_FALSE(QFileInfo::exists(cancelled->workFolder)) << "the working folder goes with the panel";

    {
        QFile old(chosen);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old file");
    }
    auto faulty = std::make_shared<TableExport>();
    run(faulty);
    services::SafeReplace::setCopyFaultForTesting([](const QString &) { return true; });
    panel.complete(chosen);
    services::SafeReplace::setCopyFaultForTesting({});
    EXPECT_EQ(readFile(chosen), QByteArray("old file")) << "a copy that fails leaves the old file";

    auto confirmed = std::make_shared<TableExport>();
    run(confirmed);
    panel.complete(chosen);
    EXPECT_EQ(readFile(chosen), QByteArray("N 0\n"));
    EXPECT_FALSE(QFileInfo::exists(confirmed->workFolder));
}

TEST_F(NotebookExportRun, AFailedExportStopsTheWaitDisplayOffersNothingAndLeavesNoFiles)
{
    addTopic(QStringLiteral("Broken"));
    save();
    auto operation = std::make_shared<TableExport>(true);
    const int before = stops;
    run(operation);
    EXPECT_EQ(stops, before + 1);
    EXPECT_TRUE(panel.requests().isEmpty());
    EXPECT_TRUE(operation->exportFilePath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(operation->workFolder));
}

TEST(ExportIds, EveryIdGivesSixteenStableBytesInBothForms)
{
    struct Case
    {
        const char *why;
        QString id;
        QString shortForm, longForm;
    };
    const Case cases[] = {
        { "a UUID gives its own bytes", QStringLiteral("FB7A3E2C-0B1F-4E1A-8E57-96B27A5F0C11"),
            QStringLiteral("-3o-LAsfThq"), QStringLiteral("+3o+LAsfThqOV5ayel8MEQ==") },
        { "lower case spells the same UUID", QStringLiteral("fb7a3e2c-0b1f-4e1a-8e57-96b27a5f0c11"),
            QStringLiteral("-3o-LAsfThq"), QStringLiteral("+3o+LAsfThqOV5ayel8MEQ==") },
        { "any other id gives the MD5 of its UTF-8", QStringLiteral("<a&\x01"),
            ExportIds::longIdOfBytes(stringMD5(QStringLiteral("<a&\x01")))
                .left(11)
                .replace('+', '-')
                .replace('/', '_'),
            ExportIds::longIdOfBytes(stringMD5(QStringLiteral("<a&\x01"))) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ExportIds::idBytes(c.id).size(), 16);
        EXPECT_EQ(ExportIds::shortId(c.id), c.shortForm);
        EXPECT_EQ(ExportIds::longId(c.id), c.longForm);
    }
    EXPECT_TRUE(ExportIds::longId(QString()).isNull());
}
