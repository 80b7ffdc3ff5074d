// The Anki deck package read back the way Anki and a user's tools read it: unzip lists the
// collection, the media map and numbered media files; sqlite3 finds the five tables exactly as
// Anki creates them, a sound database, the collection row's constants and JSON that jq parses;
// notes and cards carry the ids, fields and tags of the notes; text from titles and notes cannot
// break the collection, its JSON or the archive's name; a failed export tells the user and offers
// nothing.
#include "ExportFixture.h"
#include "support/PngBytes.h"

#include "exchange/AnkiCollection.h"
#include "exchange/AnkiExportOperation.h"
#include "exchange/CardNoteHtml.h"
#include "model/CvBookNote.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace exporttest;

// The five CREATE statements as Anki writes them, one line each.
const QStringList kAnkiSchema {
    "CREATE TABLE col (          id              integer primary key,          crt             integer not "
    "null,"
    "          mod             integer not null,          scm             integer not null,"
    "          ver             integer not null,          dty             integer not null,"
    "          usn             integer not null,          ls              integer not null,"
    "          conf            text not null,          models          text not null,"
    "          decks           text not null,          dconf           text not null,"
    "          tags            text not null          )",
    "CREATE TABLE notes (          id              integer primary key,   /* 0 */          guid            "
    "text not null,         /* 1 */"
    "          mid             integer not null,      /* 2 */          mod             integer not null,     "
    " /* 3 */"
    "          usn             integer not null,      /* 4 */          tags            text not null,        "
    " /* 5 */"
    "          flds            text not null,         /* 6 */          sfld            integer not null,     "
    " /* 7 */"
    "          csum            integer not null,      /* 8 */          flags           integer not null,     "
    " /* 9 */"
    "          data            text not null          /* 10 */          )",
};

// Each export test stores its notes, calls exportAndUnpack, and then asks the unpacked collection
// questions through sql and jq. Those two read the path that exportAndUnpack sets, so they make
// sense only after it has succeeded.
class AnkiExport : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // Starts each test without export settings, so that one test's options cannot leak into
        // the next; the empty export below depends on there being none.
        defaults().removeObjectForKey(AnkiExportOperation::kSettingKey);
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }
    void setOptions(const QVariantMap &options)
    {
        // The options are stored in their encoded form under the operation's own key, so they have
        // to be set before the export runs.
        defaults().setObject(fnd::ArchiveCodec::encode(options), AnkiExportOperation::kSettingKey);
    }
    QList<std::shared_ptr<CvBookNote>> notes(const QStringList &ids)
    {
        // Keeps the order of the ids, which the tests then find again as the order of the notes in
        // the deck.
        QList<std::shared_ptr<CvBookNote>> out;
        for (const QString &id : ids)
            out << tool()->getNoteFromId(id);
        return out;
    }
    // Exports, saves the package into Downloads and unpacks it; answers the unpacked folder.
    QString exportAndUnpack(const QStringList &ids, const QString &title)
    {
        // The two times enclose the run. The deck's id is a time in milliseconds, so a test can
        // require it to lie between them.
        before = QDateTime::currentMSecsSinceEpoch();
        auto operation = std::make_shared<AnkiExportOperation>(notes(ids), title);
        run(operation);
        after = QDateTime::currentMSecsSinceEpoch();
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and an empty path is returned, which the callers check.
        EXPECT_TRUE(panel.isOpen()) << "the export offers its package";
        if (!panel.isOpen())
            return {};
        EXPECT_EQ(panel.requests().last().fileType, QStringLiteral("apkg"));
        EXPECT_EQ(panel.requests().last().folder, downloads());
        const QString name = panel.requests().last().fileName;
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
        // The five added bytes are the ".apkg" appended below, which leaves 250 for the name. The
        // size is taken in UTF-8 because file systems limit a name by bytes, not by characters:
        // 100 letters of three bytes each would already be too long.
        EXPECT_LE(name.toUtf8().size() + 5, 255) << "the file name fits";
        QDir().mkpath(downloads());
        apkg = downloads() + QLatin1Char('/') + name + QStringLiteral(".apkg");
        // Answers the panel as a user would by choosing the path. The package must be in place
        // when this returns, as unzip tests it right after.
        panel.complete(apkg);
        const vltest::ToolRun test = outside(QStringLiteral("unzip"), { QStringLiteral("-t"), apkg });
        EXPECT_TRUE(test.ok()) << test.out.toStdString() << test.err.toStdString();
        const QString out = QString::fromStdString(vltest::makeTempDir("apkg"));
        const vltest::ToolRun unpack
            = outside(QStringLiteral("unzip"), { QStringLiteral("-q"), apkg, QStringLiteral("-d"), out });
        EXPECT_TRUE(unpack.ok()) << unpack.err.toStdString();
        collection = out + QStringLiteral("/collection.anki2");
        return out;
    }
    // Runs sqlite3 afresh for each statement. The result is trimmed, so a query whose trailing
    // blanks matter has to append a visible character such as '|'.
    QString sql(const QString &statement)
    {
        const vltest::ToolRun run = outside(QStringLiteral("sqlite3"), { collection, statement });
        EXPECT_TRUE(run.ok()) << statement.toStdString() << ": " << run.err.toStdString();
        return run.out.trimmed();
    }
    // The column of the collection row parsed by jq (`filter` applied).
    QString jq(const QString &column, const QString &filter)
    {
        // The column goes through a file, closed before jq starts. Broken JSON makes jq fail and
        // so fails the test, and -r prints strings without quotes, so results compare directly
        // with plain text.
        const QString file
            = QString::fromStdString(vltest::makeTempDir("json")) + QStringLiteral("/col.json");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(sql(QStringLiteral("SELECT %1 FROM col").arg(column)).toUtf8());
        f.close();
        const vltest::ToolRun run = outside(QStringLiteral("jq"), { QStringLiteral("-r"), filter, file });
        EXPECT_TRUE(run.ok()) << column.toStdString() << ": " << run.err.toStdString();
        return run.out.trimmed();
    }
    qint64 before = 0;
    qint64 after = 0;
    QString apkg;
    QString collection;
};

TEST_F(AnkiExport, APackageHoldsTheCollectionAsAnkiMakesItWithOneCardPerNote)
{
    // With the question included the export uses the note model 20170102214200; the tests without
    // it find 20170102214300 instead.
    setOptions({ { "ExportCenter", true }, { "IncludeQuestion", true } });
    addTopic(QStringLiteral("Deck Book"));
    // One picture is used by two notes, first as a comment and then as a highlight, to see how the
    // package numbers media that is met twice.
    const QString picture = addMedia(vltest::solidPng(QSize(40, 20), Qt::red));
    addNote(uuid(1),
        { { attr::kNotetitle, "Alpha" }, { attr::kHighlightText, "first passage" }, { attr::kStartpage, 3 },
            { attr::kNotes,
                QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "#exam #week2" } } } } });
    addNote(uuid(2),
        { { attr::kNotetitle, "Beta" },
            { attr::kNotes,
                QVariantList { QVariantMap { { "type", "PaintNote" }, { "paint", picture } } } } });
    addNote(uuid(3),
        { { attr::kNotetitle, "Gamma" }, { attr::kHighlightPic, QVariantMap { { "paint", picture } } } });
    tool()->getNoteFromId(uuid(1))->updateMediaList(); // its hashtags, as an edit keeps them
    save();
    const QString out = exportAndUnpack({ uuid(1), uuid(2), uuid(3) }, QStringLiteral("Deck Book"));
    ASSERT_FALSE(out.isEmpty());

    // The entries: the collection, the media map and one numbered file per picture met.
    const vltest::ToolRun list = outside(QStringLiteral("unzip"), { QStringLiteral("-Z1"), apkg });
    // With -Z1 unzip prints bare names, one to a line; the line break at the end would otherwise
    // add an empty entry.
    const QStringList entries = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(entries.contains("collection.anki2") && entries.contains("media") && entries.contains("0")
        && entries.contains("1"))
        << list.out.toStdString();
    const QJsonObject media = QJsonDocument::fromJson(readFile(out + QStringLiteral("/media"))).object();
    EXPECT_EQ(media.value("0").toString(), picture + ".jpg");
    EXPECT_EQ(media.value("1").toString(), picture + ".jpg") << "the same picture met twice: two numbers";
    // The entry is called plain "0", so QImage has no suffix to go by and recognises the format
    // from the content.
    EXPECT_FALSE(QImage(out + QStringLiteral("/0")).isNull()) << "media files are pictures";

    // The schema exactly, the statistics row and the seven indexes; a sound database.
    const QString schema = sql(QStringLiteral(".schema"));
    // SQLite keeps the text of a CREATE statement as it was given, blanks and comments included,
    // so a literal comparison works. The first loop compares with text written out in this test,
    // the second makes sure that the program's own statements all reached the file.
    for (const QString &create : kAnkiSchema)
        EXPECT_TRUE(schema.contains(create + QLatin1Char(';'))) << schema.toStdString();
    for (const QString &create : AnkiCollection::schema())
        EXPECT_TRUE(schema.contains(create + QLatin1Char(';'))) << create.toStdString();
    EXPECT_TRUE(schema.contains("CREATE INDEX ix_notes_csum on notes (csum);")) << schema.toStdString();
    // Sorting by name makes the list independent of the order of creation. The integer primary
    // keys add no index of their own, so the list is complete as it stands.
    EXPECT_EQ(sql("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name").split('\n'),
        QStringList({ "ix_cards_nid", "ix_cards_sched", "ix_cards_usn", "ix_notes_csum", "ix_notes_usn",
            "ix_revlog_cid", "ix_revlog_usn" }));
    EXPECT_EQ(sql("PRAGMA integrity_check"), "ok");
    // Joining NULL to a string gives NULL in SQL, so the missing index name is replaced by a word;
    // otherwise the whole answer would be empty.
    EXPECT_EQ(
        sql("SELECT tbl || '|' || ifnull(idx, 'NULL') || '|' || stat FROM sqlite_stat1 WHERE tbl = 'col'"),
        "col|NULL|1");

    // The collection row.
    EXPECT_EQ(sql("SELECT id, crt, mod, scm, ver, dty, usn, ls, tags FROM col"),
        "1|1332961200|1398130163295|1398130163168|11|0|0|0|{}");
    // The decks object also holds a deck with the key "1", which the filter drops to leave the
    // exported one. Should the answer not be a number, the conversion gives 0 and the next check
    // fails.
    const qint64 deck = jq("decks", "keys | map(select(. != \"1\")) | .[0]").toLongLong();
    EXPECT_GE(deck, before);
    EXPECT_LE(deck, after);
    EXPECT_EQ(jq("decks", QStringLiteral(".\"%1\".name").arg(deck)), "Deck Book");
    EXPECT_EQ(jq("models", "keys[0]"), "20170102214200");
    EXPECT_TRUE(jq("models", ".\"20170102214200\".tmpls[0].afmt").startsWith("{{FrontSide}}"));
    EXPECT_TRUE(jq("models", ".\"20170102214200\".css").contains("tarnel-question-left"));
    EXPECT_EQ(jq("conf", ".curModel"), "1398130163168");
    EXPECT_EQ(jq("dconf", ".\"1\".rev.fuzz"), "0.05");

    // Notes and cards: ids counting up from the deck, fields and tags.
    const QStringList rows
        = sql("SELECT n.id - " + QString::number(deck) + ", c.id - n.id, c.did - " + QString::number(deck)
            + ", n.guid, n.mid, n.tags || '|' FROM notes n JOIN cards c ON c.nid = n.id ORDER BY n.id")
              .split('\n');
    // Notes and cards draw on one counter above the deck's id: the first note gets deck + 2 and
    // its card deck + 3, the next pair 4 and 5, the last 6 and 7. Tags are stored with a blank on
    // both sides, and a note without tags has a single blank.
    EXPECT_EQ(rows,
        QStringList({ "2|1|0|" + uuid(1) + "|20170102214200| exam week2 |",
            "4|1|0|" + uuid(2) + "|20170102214200| |", "6|1|0|" + uuid(3) + "|20170102214200| |" }));
    const QString front = sql("SELECT flds FROM notes WHERE guid = '" + uuid(1) + "'");
    // The byte 0x1f separates the fields, so its place right after the closing tag shows that the
    // front holds the question alone.
    EXPECT_TRUE(front.startsWith("<div class='tarnel-question'  >Alpha</div>\x1f")) << front.toStdString();
    EXPECT_TRUE(front.contains("revuvivudivud://note/" + uuid(1))) << "the source link";
    EXPECT_TRUE(front.contains("<div class='tarnel-tagnote'  >#exam #week2</div>")) << front.toStdString();
    // The sort field starts with the title itself, without the markup that surrounds it in the
    // first field.
    EXPECT_TRUE(sql("SELECT sfld FROM notes WHERE guid = '" + uuid(1) + "'").startsWith("Alpha"));

    // Debian's Mnemosyne imports it headless: a card per note, the deck and hashtags as tags, the
    // media by name; the same check fails for a collection without its notes table.
    const QString script
        = QStringLiteral("import sys, os\n"
                         "from mnemosyne.script import Mnemosyne\n"
                         "m = Mnemosyne(sys.argv[1])\n"
                         "from mnemosyne.libmnemosyne.file_formats.anki2 import Anki2\n"
                         "[f for f in m.component_manager.all('file_format') if isinstance(f, "
                         "Anki2)][0].do_import(sys.argv[2])\n"
                         "db = m.database()\n"
                         "print('cards', db.card_count())\n"
                         "print('tags', sorted(r[0] for r in db.con.execute('select name from tags')))\n"
                         "print('answers', sum(1 for r in db.con.execute('select answer from cards') if "
                         "'tarnel-highlightblock' in r[0]))\n"
                         "print('media', sorted(os.listdir(db.media_dir())))\n"
                         "m.finalise()\n");
    // Each import gets a new data folder, so the cards of the good package cannot make the broken
    // one look imported. Python is called by its full path because the module belongs to the
    // system's own interpreter.
    const auto import = [&](const QString &package) {
        return outside(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"), script, QString::fromStdString(vltest::makeTempDir("mnemosyne")),
                package });
    };
    const vltest::ToolRun imported = import(apkg);
    ASSERT_TRUE(imported.ok()) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains("cards 3")) << imported.out.toStdString();
    EXPECT_TRUE(imported.out.contains("'Deck Book'") && imported.out.contains("'exam'")
        && imported.out.contains("'week2'"))
        << imported.out.toStdString();
    EXPECT_TRUE(imported.out.contains("answers 3")) << imported.out.toStdString();
    // Both numbers in the media map lead to the same name, so a single file is left after the
    // import.
    EXPECT_TRUE(imported.out.contains("media ['" + picture + ".jpg']")) << imported.out.toStdString();
    const QString broken = QString::fromStdString(vltest::makeTempDir("broken"));
    ASSERT_TRUE(QFile::copy(out + "/collection.anki2", broken + "/collection.anki2"));
    ASSERT_TRUE(QFile::copy(out + "/media", broken + "/media"));
    ASSERT_TRUE(
        outside(QStringLiteral("sqlite3"), { broken + "/collection.anki2", "DROP TABLE notes" }).ok());
    // The -j option drops the folder names, so the entries lie at the top of the archive as in a
    // real package. The missing table is then the difference that matters for the import.
    ASSERT_TRUE(outside(QStringLiteral("zip"),
        { QStringLiteral("-j"), QStringLiteral("-q"), broken + "/broken.apkg", broken + "/collection.anki2",
            broken + "/media" })
                    .ok());
    // Without this counter-check, an import that swallowed its errors would make the success above
    // worth nothing.
    EXPECT_FALSE(import(broken + "/broken.apkg").ok()) << "the check tells a broken collection";
}

TEST_F(AnkiExport, QuotesBackslashesAndControlsInTextsKeepTheCollectionAndItsJsonSound)
{
    setOptions({ { "IncludeQuestion", false } });
    addTopic(QStringLiteral("Odd"));
    // Holds both kinds of quotes, a backslash, a slash and two control characters, one of them the
    // field separator 0x1f. The blank after \x1f is needed: the e of "end" would otherwise be read
    // as a further hex digit.
    const QString odd = QStringLiteral("it's \"quoted\" \\back/slash content:'\\201C' \x01\x1f end");
    addNote(uuid(1), { { attr::kNotetitle, odd }, { attr::kHighlightText, "passage" } });
    save();
    const QString title = QStringLiteral("Notes of \"Q's\" a/b ") + odd;
    const QString out = exportAndUnpack({ uuid(1) }, title);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(sql("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(jq("models", "keys[0]"), "20170102214300");
    EXPECT_EQ(jq("models", ".\"20170102214300\".tmpls[0].afmt"), "{{Back}}");
    const QString name = jq("decks", "to_entries | map(select(.key != \"1\")) | .[0].value.name");
    // In the deck's name both kinds of quotes become underscores while the slash stays. The file
    // name further down follows another rule: there the slash is replaced and the apostrophe
    // stays.
    EXPECT_TRUE(name.startsWith("Notes of _Q_s_ a/b it_s _quoted_")) << name.toStdString();
    const QString flds = sql("SELECT flds FROM notes");
    // Either spelling of the apostrophe is accepted, as an entity or as the plain character; what
    // may not happen is that it turns into a double quote.
    EXPECT_TRUE(flds.contains("it&apos;s &quot;quoted&quot;") || flds.contains("it's")) << flds.toStdString();
    EXPECT_FALSE(flds.contains("it\"s")) << "apostrophes stay apostrophes";
    // Three fields need exactly two separators. The 0x1f inside the title would add another if it
    // were let through, and all later fields would shift.
    EXPECT_EQ(flds.count(QChar(0x1f)), 2) << "a control character in a text adds no field";
    // The sort field carries the quotes as plain characters, not as HTML entities.
    EXPECT_TRUE(sql("SELECT sfld FROM notes").contains("it's \"quoted\""))
        << sql("SELECT sfld FROM notes").toStdString();
    EXPECT_TRUE(QFileInfo(apkg).fileName().startsWith("Notes of _Q's_ a_b it's")) << apkg.toStdString();
    EXPECT_EQ(QFileInfo(apkg).dir().absolutePath(), QDir(downloads()).absolutePath()) << "one path component";
}

TEST_F(AnkiExport, VoiceCommentsGoAsMp3FilesWithSoundTagsAtTheEndOfTheBack)
{
    setOptions({ { "ExportVoice", true } });
    addTopic(QStringLiteral("Voices"));
    // The recorder's format (AAC in MPEG-4 audio), a stored MP3, and a comment that is no sound.
    const QString folder = QString::fromStdString(vltest::makeTempDir("voice"));
    const QString wav = folder + QStringLiteral("/spoken.wav");
    const QString m4a = folder + QStringLiteral("/spoken.m4a");
    // Real speech is made and encoded on the spot, so the export has a sound it can truly decode
    // and convert.
    ASSERT_TRUE(
        outside(QStringLiteral("espeak-ng"), { QStringLiteral("-w"), wav, QStringLiteral("card voice") })
            .ok());
    ASSERT_TRUE(outside(QStringLiteral("ffmpeg"),
        { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), wav,
            QStringLiteral("-c:a"), QStringLiteral("aac"), m4a })
                    .ok());
    const QString recorded = addMedia(readFile(m4a));
    // These bytes are not playable sound. They can only come through as they are because the
    // comment is flagged as MP3 and is therefore copied without conversion.
    const QByteArray storedMp3("ID3 stored mp3 bytes as they are");
    const QString mp3 = addMedia(storedMp3);
    const QString broken = addMedia(QByteArray("no sound in here"));
    // The broken comment stands between the two good ones on purpose of the numbering: the stored
    // MP3 must get number 1, so a comment that is left out uses up no number.
    addNote(uuid(1),
        { { attr::kNotetitle, "Spoken" }, { attr::kHighlightText, "passage" },
            { attr::kNotes,
                QVariantList { QVariantMap { { "type", "AudioNote" }, { "audio", recorded } },
                    QVariantMap { { "type", "AudioNote" }, { "audio", broken } },
                    QVariantMap { { "type", "AudioNote" }, { "audio", mp3 }, { "mp3", true } } } } });
    save();
    const QString out = exportAndUnpack({ uuid(1) }, QStringLiteral("Voices"));
    ASSERT_FALSE(out.isEmpty());
    const QJsonObject media = QJsonDocument::fromJson(readFile(out + QStringLiteral("/media"))).object();
    EXPECT_EQ(media.size(), 2) << "the comment that is no sound is left out";
    EXPECT_EQ(media.value("0").toString(), recorded + ".mp3");
    EXPECT_EQ(media.value("1").toString(), mp3 + ".mp3");
    EXPECT_EQ(readFile(out + QStringLiteral("/1")), storedMp3) << "a stored MP3 goes unchanged";
    // The file is called "0", so ffprobe judges the format by its content; this shows a real
    // conversion and not just a new suffix on the recording.
    const vltest::ToolRun probe = outside(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=format_name:stream=sample_rate,channels"), QStringLiteral("-of"),
            QStringLiteral("default=noprint_wrappers=1"), out + QStringLiteral("/0") });
    EXPECT_TRUE(probe.out.contains("format_name=mp3") && probe.out.contains("sample_rate=44100")
        && probe.out.contains("channels=2"))
        << probe.out.toStdString() << probe.err.toStdString();
    const QString flds = sql("SELECT flds FROM notes");
    // Section 1 is the second of the fields, the back of the card. The sound tags must follow its
    // last closing tag, in the order of the comments.
    const QString back = flds.section(QChar(0x1f), 1, 1);
    EXPECT_TRUE(back.endsWith("</div>[sound:" + recorded + ".mp3][sound:" + mp3 + ".mp3]"))
        << back.toStdString();
}

TEST_F(AnkiExport, NoNotesGiveACollectionRowAndAnEmptyMediaMap)
{
    addTopic(QStringLiteral("Empty"));
    save();
    const QString out = exportAndUnpack({}, QStringLiteral("Empty"));
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(sql("SELECT count(*) FROM col"), "1");
    // The two counts are joined as text, so "00" means no notes and no cards.
    EXPECT_EQ(sql("SELECT count(*) FROM notes") + sql("SELECT count(*) FROM cards"), "00");
    EXPECT_EQ(readFile(out + QStringLiteral("/media")), QByteArray("{}"));
    // SetUp removed the settings and this test sets none, so the model without a question shows
    // what missing options amount to.
    EXPECT_EQ(jq("models", "keys[0]"), "20170102214300") << "no settings read as off";
}

TEST_F(AnkiExport, ANoteWithoutQuestionKeepsItsBodyInTheFirstOfThreeFields)
{
    addTopic(QStringLiteral("Plain"));
    // The audio key "x" names no stored media, and the note has neither title nor highlight, so
    // there is nothing to put on a question side.
    addNote(uuid(1),
        { { attr::kNotes, QVariantList { QVariantMap { { "type", "AudioNote" }, { "audio", "x" } } } } });
    save();
    ASSERT_FALSE(exportAndUnpack({ uuid(1) }, QStringLiteral("Plain")).isEmpty());
    const QString flds = sql("SELECT flds || '|' FROM notes");
    EXPECT_TRUE(flds.startsWith("<div class='tarnel-highlightblock'>")) << flds.toStdString();
    // Two separators directly before the appended bar mean that the second and third fields exist
    // and are empty.
    EXPECT_TRUE(flds.endsWith(QString(2, QChar(0x1f)) + "|")) << "empty Back and Remarks";
}

TEST_F(AnkiExport, AFailedExportTellsTheUserAndOffersNothing)
{
    addTopic(QStringLiteral("Fails"));
    addNote(uuid(1), { { attr::kNotetitle, "Alpha" }, { attr::kHighlightText, "passage" } });
    save();
    // The temporary folder cannot be made: a file stands where it belongs.
    const QString temporary = fnd::StandardFolders::temporaryFolder();
    // Has to be checked before the next line: QDir takes an empty path as the current folder,
    // which removeRecursively would then delete.
    ASSERT_FALSE(temporary.isEmpty());
    ASSERT_TRUE(QDir(temporary).removeRecursively());
    QFile blocker(temporary);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The alert needs a key window to appear in, and the search below walks through that window's
    // views.
    ui::Window window(QRectF(0, 0, 800, 600));
    ui::Application::shared().setKeyWindow(&window);
    // The run waits for the notice that stops the wait display, so a failed export has to post it
    // just as a successful one does.
    run(std::make_shared<AnkiExportOperation>(notes({ uuid(1) }), QStringLiteral("Fails")));
    EXPECT_FALSE(panel.isOpen()) << "no dialog for a failed export";
    // Searches the view tree depth first and stops at the first label with the text. It is a named
    // std::function because a lambda cannot otherwise call itself by name.
    std::function<bool(const ui::View &)> told = [&](const ui::View &view) {
        if (const auto *label = dynamic_cast<const ui::Label *>(&view);
            label && label->text() == QStringLiteral("CardExportFailed"))
            return true;
        for (const auto &child : view.subviews())
            if (told(*child))
                return true;
        return false;
    };
    EXPECT_TRUE(told(window)) << "an alert tells the user";
    // The window is a local of this test, so the application must let go of it before it is
    // destroyed. The blocking file is removed as well, so that later tests can make their
    // temporary folder again.
    ui::Application::shared().setKeyWindow(nullptr);
    QFile::remove(temporary);
}

TEST(AnkiCollectionWriter, AFailingStatementIsReportedAndEndsTheWriting)
{
    const QString folder = QString::fromStdString(vltest::makeTempDir("anki"));
    AnkiCollection::Deck deck;
    deck.title = QStringLiteral("Deck");
    deck.nowMs = 1000;
    AnkiCollection collection(folder, deck);
    // One successful note first, so that the failure below is due to the statement and not to a
    // missing or unusable file.
    ASSERT_TRUE(collection.addNote({ "a", {}, "x" }, 1));
    store::SqliteFileWriter clash(folder + QStringLiteral("/collection.anki2"));
    // The table does not exist, so SQLite rejects the statement and names the table in its
    // message, which is what the checks look for.
    EXPECT_FALSE(clash.run(QStringLiteral("INSERT INTO nowhere VALUES(1)")));
    EXPECT_NE(clash.errorCode(), 0);
    EXPECT_TRUE(clash.errorMessage().contains(QStringLiteral("nowhere")))
        << clash.errorMessage().toStdString();
    // The statement is valid in itself; it is refused because the writer stays failed after its
    // first error. A caller can thus run a series of statements and look at the outcome once.
    EXPECT_FALSE(clash.run(QStringLiteral("SELECT 1"))) << "later calls do not run";
}

// Each case breaks the key form in one way, and its reason is added to the message when it fails.
// The pattern case is 30 hex digits plus two characters, 32 in all, so a check of the length alone
// would take it. The line break is there because "$" in a regular expression also matches just
// before a final one.
TEST(CardNoteHtmlKeys, OnlyPlainMd5KeysNameMediaFiles)
{
    struct Case
    {
        const char *key;
        bool taken;
        const char *why;
    };
    const Case cases[] = {
        { "0123456789abcdef0123456789abcdef", true, "32 lower-case hex digits" },
        { "0123456789ABCDEF0123456789ABCDEF", false, "upper case is not our key form" },
        { "../../etc/passwd", false, "a path" },
        { "0123456789abcdef0123456789abcde", false, "too short" },
        { "0123456789abcdef0123456789abcdef\n", false, "a trailing line break" },
        { "0123456789abcdef0123456789abcd.*", false, "pattern characters" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CardNoteHtml::isMediaKey(QString::fromLatin1(c.key)), c.taken);
    }
}

} // namespace
