/*
 * Builds the SQLite collection of an Anki package and packs it with its media. The constructor
 * creates the tables and, in a transaction it leaves open, writes the one col row whose JSON texts
 * hold settings, models and decks. addNote() then adds a note and its card per call, and finish()
 * commits, adds the indexes and closes the file. The archive comes last, because it packs whatever
 * files lie in the work folder by then. Ids tie the rows together: the deck's is `nowMs`, and the
 * model's depends on `includeQuestion`.
 */
#include "exchange/AnkiCollection.h"

#include "base/OrderedJson.h"
#include "base/ZipWriter.h"
#include "exchange/ExportFiles.h"
#include "platform/rtf/HtmlPlainText.h"

#include <QDir>

namespace {

using J = OrderedJson;

struct Column
{
    const char *name;
    const char *type;
};

constexpr const char *kInt = "integer not null";
constexpr const char *kText = "text not null";
// In SQLite such a column is the row id itself, so a second row with the same id is refused.
constexpr const char *kKey = "integer primary key";

// "CREATE TABLE t (" then per column ten spaces, the name padded to 16 and the type with its
// comma; `numbered` pads type and comma to 23 and adds the column's ordinal as a comment.
QString createTable(const char *table, std::initializer_list<Column> columns, bool numbered)
{
    QString sql = QStringLiteral("CREATE TABLE %1 (").arg(QLatin1String(table));
    int ordinal = 0;
    const int last = int(columns.size()) - 1;
    for (const Column &c : columns) {
        QString type = QLatin1String(c.type) + (ordinal < last ? QStringLiteral(",") : QString());
        if (numbered)
            type = type.leftJustified(23) + QStringLiteral("/* %1 */").arg(ordinal);
        sql += QString(10, QLatin1Char(' ')) + QString::fromLatin1(c.name).leftJustified(16) + type;
        ++ordinal;
    }
    return sql + QString(10, QLatin1Char(' ')) + QLatin1Char(')');
}

J ints(std::initializer_list<int> values)
{
    std::vector<J> out;
    for (int v : values)
        out.emplace_back(v);
    return J::array(std::move(out));
}

// `today` fills the first place of four pairs, so 754 gives [754, 0] in each. `conf` 1 refers to
// the options group that dconfJson() writes under that id.
J deckMember(qint64 id, const QString &name, int usn, int today, qint64 mod)
{
    return J::object({ { "desc", "" }, { "name", name }, { "extendRev", 50 }, { "usn", usn },
        { "collapsed", false }, { "newToday", ints({ today, 0 }) }, { "timeToday", ints({ today, 0 }) },
        { "dyn", 0 }, { "extendNew", 10 }, { "conf", 1 }, { "revToday", ints({ today, 0 }) },
        { "lrnToday", ints({ today, 0 }) }, { "id", id }, { "mod", mod } });
}

J field(const char *name, int ord)
{
    return J::object({ { "name", name }, { "rtl", false }, { "sticky", false }, { "media", J::array({}) },
        { "ord", ord }, { "font", "Arial" }, { "size", 20 } });
}

const QString kSeparator = QString(QChar(0x1F));

} // namespace

// The inserts below give their values by position, without column names. A column added, dropped
// or moved here has to be changed there too: 13 values for col, 11 for notes, 18 for cards.
QStringList AnkiCollection::schema()
{
    return {
        createTable("col",
            { { "id", kKey }, { "crt", kInt }, { "mod", kInt }, { "scm", kInt }, { "ver", kInt },
                { "dty", kInt }, { "usn", kInt }, { "ls", kInt }, { "conf", kText }, { "models", kText },
                { "decks", kText }, { "dconf", kText }, { "tags", kText } },
            false),
        createTable("notes",
            { { "id", kKey }, { "guid", kText }, { "mid", kInt }, { "mod", kInt }, { "usn", kInt },
                { "tags", kText }, { "flds", kText }, { "sfld", kInt }, { "csum", kInt }, { "flags", kInt },
                { "data", kText } },
            true),
        createTable("cards",
            { { "id", kKey }, { "nid", kInt }, { "did", kInt }, { "ord", kInt }, { "mod", kInt },
                { "usn", kInt }, { "type", kInt }, { "queue", kInt }, { "due", kInt }, { "ivl", kInt },
                { "factor", kInt }, { "reps", kInt }, { "lapses", kInt }, { "left", kInt }, { "odue", kInt },
                { "odid", kInt }, { "flags", kInt }, { "data", kText } },
            true),
        createTable("revlog",
            { { "id", kKey }, { "cid", kInt }, { "usn", kInt }, { "ease", kInt }, { "ivl", kInt },
                { "lastIvl", kInt }, { "factor", kInt }, { "time", kInt }, { "type", kInt } },
            false),
        createTable("graves", { { "usn", kInt }, { "oid", kInt }, { "type", kInt } }, false),
    };
}

// Deck 1, set here as current and active, is the Default deck that decksJson() writes.
QByteArray AnkiCollection::confJson()
{
    return J::object({ { "nextPos", 1 }, { "estTimes", true }, { "activeDecks", ints({ 1 }) },
                         { "sortType", "noteFld" }, { "timeLim", 0 }, { "sortBackwards", false },
                         { "addToCur", true }, { "curDeck", 1 }, { "newBury", true }, { "newSpread", 0 },
                         { "dueCounts", true }, { "curModel", "1398130163168" }, { "collapseTime", 1200 } })
        .text(J::Spacing::Spaced);
}

QByteArray AnkiCollection::modelsJson(qint64 modelId, qint64 deckId, bool includeQuestion, const QString &css)
{
    const QString latexPre = QStringLiteral("\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n"
                                            "\\usepackage{amssymb,amsmath}\n\\pagestyle{empty}\n"
                                            "\\setlength{\\parindent}{0in}\n\\begin{document}\n");
    // With the question included, the answer side repeats the front, then draws a line and shows
    // the back; otherwise it is the back alone. Each form goes with its own model id, see
    // modelId().
    const QString afmt = includeQuestion ? QStringLiteral("{{FrontSide}}\n\n <hr id=answer/>\n\n{{Back}}")
                                         : QStringLiteral("{{Back}}");
    const J tmpl = J::object({ { "name", "Forward" }, { "qfmt", "{{Front}}" }, { "did", J() },
        { "bafmt", "" }, { "afmt", afmt }, { "ord", 0 }, { "bqfmt", "" } });
    const J model = J::object({ { "vers", J::array({}) }, { "name", "Basic" }, { "tags", J::array({}) },
        { "did", deckId }, { "usn", -1 }, { "req", J::array({ J::array({ 0, "all", ints({ 0 }) }) }) },
        { "flds", J::array({ field("Front", 0), field("Back", 1), field("Remarks", 2) }) }, { "sortf", 0 },
        { "latexPre", latexPre }, { "tmpls", J::array({ tmpl }) }, { "latexPost", "\\end{document}" },
        { "type", 0 }, { "id", modelId }, { "css", css }, { "mod", 1398130117 } });
    // The key and the model's own `id` are the same number, once as text and once as integer; the
    // notes refer to it in `mid`.
    return J::object({ { QString::number(modelId), model } }).text(J::Spacing::Spaced);
}

QByteArray AnkiCollection::decksJson(qint64 deckId, const QString &deckName)
{
    return J::object({ { "1", deckMember(1, QStringLiteral("Default"), 0, 0, 1398130160) },
                         { QString::number(deckId), deckMember(deckId, deckName, -1, 754, 1398130140) } })
        .text(J::Spacing::Spaced);
}

QByteArray AnkiCollection::dconfJson()
{
    const J lapse = J::object({ { "leechFails", 8 }, { "minInt", 1 }, { "delays", ints({ 10 }) },
        { "leechAction", 0 }, { "mult", 0 } });
    const J rev = J::object({ { "perDay", 100 }, { "fuzz", 0.05 }, { "ivlFct", 1 }, { "maxIvl", 36500 },
        { "ease4", 1.3 }, { "bury", true }, { "minSpace", 1 } });
    const J fresh = J::object({ { "perDay", 20 }, { "delays", ints({ 1, 10 }) }, { "separate", true },
        { "ints", ints({ 1, 4, 7 }) }, { "initialFactor", 2500 }, { "bury", true }, { "order", 1 } });
    const J conf = J::object({ { "name", "Default" }, { "replayq", true }, { "lapse", lapse }, { "rev", rev },
        { "timer", 0 }, { "maxTaken", 60 }, { "usn", 0 }, { "new", fresh }, { "mod", 0 }, { "id", 1 },
        { "autoplay", true } });
    // The group's key and its `id` are both 1, the value of `conf` in deckMember(); they have to
    // change together.
    return J::object({ { "1", conf } }).text(J::Spacing::Spaced);
}

// Both kinds of quotes become underscores: It's "A" turns into It_s _A_.
QString AnkiCollection::deckName(const QString &title)
{
    QString name = title;
    name.replace(QLatin1Char('\''), QLatin1Char('_'));
    name.replace(QLatin1Char('"'), QLatin1Char('_'));
    return name;
}

// Each tag ends up with a space on both sides: a and b give " a b ", and no tags give a single
// space. A search for a tag between spaces thus finds the first and the last one too.
QString AnkiCollection::tagsColumn(const QStringList &tags)
{
    QString column = QStringLiteral(" ");
    for (const QString &tag : tags)
        column += tag + QLatin1Char(' ');
    return column;
}

AnkiCollection::AnkiCollection(const QString &workFolder, const Deck &deck)
    : m_deck(deck)
    , m_db(std::make_unique<store::SqliteFileWriter>(workFolder + QStringLiteral("/collection.anki2")))
{
    // The tables are created before BEGIN. The transaction opened next lasts until finish(), so
    // the notes share one commit instead of paying for one per statement.
    for (const QString &create : schema())
        m_db->run(create);
    m_db->run(QStringLiteral("BEGIN"));
    // The four bound texts fill conf, models, decks and dconf in that order. `nowMs` goes into
    // both models and decks as the deck id and has to agree with the `did` that addNote() gives
    // the cards.
    m_db->run(QStringLiteral(
                  "INSERT INTO col VALUES(1,1332961200,1398130163295,1398130163168,11,0,0,0,?,?,?,?,'{}')"),
        { QString::fromUtf8(confJson()),
            QString::fromUtf8(modelsJson(modelId(), deck.nowMs, deck.includeQuestion, deck.css)),
            QString::fromUtf8(decksJson(deck.nowMs, deckName(deck.title))), QString::fromUtf8(dconfJson()) });
}

qint64 AnkiCollection::modelId() const
{
    return m_deck.includeQuestion ? kModelWithQuestion : kModelWithoutQuestion;
}

bool AnkiCollection::addNote(const Note &note, qint64 modSeconds)
{
    // Notes go up in steps of two and a card takes the number after its note. With `nowMs` 1000
    // the deck is 1000, the first note 1002 with card 1003, the second 1004 with card 1005, so ids
    // don't collide within the file.
    const qint64 id = m_deck.nowMs + 2 + 2 * qint64(m_count++);
    QString plain = HtmlPlainText::fromHtml(note.fields);
    m_db->run(QStringLiteral("INSERT INTO notes VALUES(?,?,?,?,-1,?,?,?,0,0,'')"),
        { id, note.guid, modelId(), modSeconds, tagsColumn(note.tags), note.fields, plain });
    // The card's `nid` is the note's id and its `did` the deck's; `ord` 0 picks the model's single
    // template.
    return m_db->run(
        QStringLiteral("INSERT INTO cards VALUES(?,?,?,0,?,-1,0,0,353754516,0,0,0,0,0,0,0,0,'')"),
        { id + 1, id, m_deck.nowMs, modSeconds });
}

bool AnkiCollection::finish()
{
    m_db->run(QStringLiteral("COMMIT"));
    // Has to come before the insert, because it creates the sqlite_stat1 table if there is none
    // yet.
    m_db->run(QStringLiteral("ANALYZE sqlite_master"));
    m_db->run(QStringLiteral("INSERT INTO \"sqlite_stat1\" VALUES('col',NULL,'1')"));
    for (const char *index :
        { "CREATE INDEX ix_notes_usn on notes (usn)", "CREATE INDEX ix_cards_usn on cards (usn)",
            "CREATE INDEX ix_revlog_usn on revlog (usn)", "CREATE INDEX ix_cards_nid on cards (nid)",
            "CREATE INDEX ix_cards_sched on cards (did, queue, due)",
            "CREATE INDEX ix_revlog_cid on revlog (cid)", "CREATE INDEX ix_notes_csum on notes (csum)" })
        m_db->run(QString::fromLatin1(index));
    return m_db->close();
}

// An empty text means that the writer has met no error.
QString AnkiCollection::failure() const
{
    return m_db->ok() ? QString()
                      : QStringLiteral("Err %1: %2").arg(m_db->errorCode()).arg(m_db->errorMessage());
}

bool AnkiCollection::writeMediaMap(const QString &workFolder, const QStringList &names)
{
    // Keys are list positions as text: a.png and b.png go under "0" and "1", the names the files
    // themselves have in an Anki package. Without names an empty object is still written.
    J map = J::object({});
    for (int k = 0; k < names.size(); ++k)
        map.append(QString::number(k), names.at(k));
    return ExportFiles::write(workFolder + QStringLiteral("/media"), map.text());
}

bool AnkiCollection::writeArchive(const QString &workFolder, const QString &archivePath)
{
    ZipWriter zip(archivePath);
    // Hidden files are packed too, subfolders are not. Entries get the bare file name without the
    // folder, so they lie at the top of the archive.
    const QStringList files = QDir(workFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : files) {
        if (!zip.addFile(name, workFolder + QLatin1Char('/') + name))
            return false;
    }
    return zip.finish();
}
