/*
 * Checks how a note takes in a received archive of itself, and what it derives from its own fields
 * for comparison and transfer. The merge test builds a local note, a remote note and a last synced
 * record from the same values, edits the two notes, then hands the remote archive to the local
 * setJsonData and reads status, answer and fields. The refusal test sends bad archives through the
 * same call and expects the note to stay as it was. The last two tests need no second side: they
 * look at the content hash, the CRC maps and the app data of notes built in place.
 */
#include "MovingTestSupport.h"

#include "model/CvBookNote.h"
#include "platform/foundation/ArchiveCodec.h"

using movingtest::at;
using Status = CvBookNote::MergeStatus;

namespace {

class NoteSyncForm : public movingtest::MovingTest
{
protected:
    // Each note made here lives in notebook "T", which is why an archive that names another
    // topicid counts as foreign in the refusal test.
    std::shared_ptr<CvBookNote> make(const QString &id, const QVariantMap &values)
    {
        return store::recordCast<CvBookNote>(note(id, "T", values));
    }
    // Local and remote both start from these values, so they differ just by the edits of a row.
    // The last synced record repeats the title and comments but not zindex, which leaves zindex
    // without a base value to compare against.
    const QVariantMap kBase { { "notetitle", "title" },
        { "notes", QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "comment" } } } },
        { "zindex", 3 }, { "note_date", at(1) }, { "usn", 7 } };
};

TEST_F(NoteSyncForm, MergeTable)
{
    struct Case
    {
        const char *why;
        bool withBase;
        QVariantMap localEdit;
        QVariantMap remoteEdit;
        Status status;
        const char *title; // expected title after the merge
        const char *commentText; // expected first comment text
        int zindex;
    };
    const QVariantList remoteComments { QVariantMap {
        { "type", "TextNote" }, { "text", "remote comment" } } };
    // In the last row the base title is "title" and the local one "local", so the local title
    // stays. The local comments still equal the base, so the remote comments come in. The base has
    // no zindex, so the local 9 wins over the remote 5. In the first row no base is passed, and
    // even the local 9 gives way to the 3 that the remote has from kBase.
    const Case kCases[] = {
        { "no last synced copy: every received value is taken", false,
            { { "notetitle", "local" }, { "zindex", 9 } }, { { "notetitle", "remote" } }, Status::Taken,
            "remote", "comment", 3 },
        { "unchanged locally: the remote title and everything else is taken", true, {},
            { { "notetitle", "remote" }, { "zindex", 5 } }, Status::Taken, "remote", "comment", 5 },
        { "local title changed: it stays, remote comments come, untracked stays local", true,
            { { "notetitle", "local" }, { "zindex", 9 } }, { { "notes", remoteComments }, { "zindex", 5 } },
            Status::LocalKept, "local", "remote comment", 9 },
    };
    int n = 0;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // The rows share one store, so each gets its own id (M1, M2, M3) and sees no record of an
        // earlier row.
        const QString id = QStringLiteral("M%1").arg(++n);
        auto local = make(id, kBase);
        // The remote note is created under an id of its own because both notes sit in the same
        // store. It takes the local id just before jsonData() is called, since an archive that
        // carries another noteid is refused.
        auto remote = make(id + "-remote", kBase);
        auto base = insert("BookNoteSync",
            { { "noteid", id }, { "topicid", "T" }, { "notetitle", "title" },
                { "notes", kBase.value("notes") } });
        for (auto it = c.localEdit.cbegin(); it != c.localEdit.cend(); ++it)
            local->setValue(it.key(), it.value());
        for (auto it = c.remoteEdit.cbegin(); it != c.remoteEdit.cend(); ++it)
            remote->setValue(it.key(), it.value());
        remote->setNoteid(id);
        // A date later than the local at(1) lets the check below tell whether the received date
        // was taken.
        remote->setValue("note_date", at(8));
        const QByteArray archive = remote->jsonData();
        Status status;
        const QByteArray answer = local->setJsonData(archive, c.withBase ? base.get() : nullptr, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(answer.isEmpty(), c.status != Status::LocalKept)
            << "the merged archive only after a conflict";
        EXPECT_EQ(local->value("notetitle").toString(), c.title);
        EXPECT_EQ(local->value("notes").toList().value(0).toMap().value("text").toString(), c.commentText);
        EXPECT_EQ(local->value("zindex").toInt(), c.zindex);
        EXPECT_EQ(local->value("usn").toInt(), 7) << "bookkeeping is never merged";
        // Once any local value is kept, the local date stays too, even though the remote comments
        // were merged in. A plain take brings the remote date along.
        EXPECT_EQ(local->value("note_date").toDateTime(), c.status == Status::LocalKept ? at(1) : at(8));
        if (!answer.isEmpty()) {
            auto check = make(id + "-check", {});
            EXPECT_EQ(check->setJsonData(answer, nullptr, nullptr), QByteArray())
                << "answer is a note archive";
        }
    }
}

TEST_F(NoteSyncForm, RefusedArchivesChangeNothing)
{
    auto local = make("K", kBase);
    auto other = make("other", kBase);
    other->setValue("notetitle", "stolen");
    // The noteid matches the local note, so the foreign topicid is the one reason left to refuse
    // this archive.
    QVariantMap movedValues { { "noteid", "K" }, { "topicid", "elsewhere" }, { "notetitle", "moved" } };
    QByteArray deep = fnd::ArchiveCodec::encode(QVariantMap { { "noteid", "K" } });
    QVariant nested = QVariantMap { { "noteid", "K" } };
    // Wraps the map in 40 lists, one inside the other. The archive then has the right keys and
    // fails on depth alone.
    for (int i = 0; i < 40; ++i)
        nested = QVariantList { nested };
    // The first two entries are no archives, the next two hold something other than a map, and the
    // others are maps whose keys or values do not fit. The last two name the right note and
    // notebook, so their refusal has to come from the notes or startpage value.
    const struct
    {
        QByteArray archive;
        const char *why;
    } kCases[] = {
        { QByteArray(), "empty data" },
        { QByteArray("not an archive at all"), "garbage" },
        { fnd::ArchiveCodec::encode(QVariant()), "an archive whose root holds nothing" },
        { fnd::ArchiveCodec::encode(QVariantList { 1, 2 }), "an archive of a list" },
        { other->jsonData(), "an archive of another note: keys never change" },
        { fnd::ArchiveCodec::encode(movedValues), "an archive naming another notebook" },
        { fnd::ArchiveCodec::encode(
              QVariantMap { { "noteid", "K" }, { "topicid", "T" }, { "notes", nested } }),
            "nesting past the limit" },
        { fnd::ArchiveCodec::encode(
              QVariantMap { { "noteid", "K" }, { "topicid", "T" }, { "startpage", "not a number" } }),
            "a value the attribute cannot take" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Starts at the opposite result, so a call that leaves the status untouched fails the
        // check.
        Status status = Status::Taken;
        // No base is passed, which for a good archive means that every received value is taken.
        // The one local note serves all rows, because a refused archive must leave nothing behind
        // for the next.
        EXPECT_TRUE(local->setJsonData(c.archive, nullptr, &status).isEmpty());
        EXPECT_EQ(status, Status::Refused);
        EXPECT_EQ(local->value("notetitle").toString(), "title");
        EXPECT_EQ(local->value("topicid").toString(), "T");
    }
}

TEST_F(NoteSyncForm, ContentHashFollowsVisibleContentOnly)
{
    const QVariantList linkA { QVariantMap { { "type", "LinkNote" }, { "noteid", "A" } } };
    const QVariantList linkB { QVariantMap { { "type", "LinkNote" }, { "noteid", "B" } } };
    // The reference note for all rows. The other notes get the ids h2 to h5, so none of them
    // replaces it.
    auto one = make("h1", { { "notes", linkA }, { "note_date", at(1) }, { "highlight_style", "1" } });
    const struct
    {
        QVariantMap values;
        bool same;
        const char *why;
    } kCases[] = {
        { { { "notes", linkB }, { "note_date", at(1) }, { "highlight_style", "1" } }, true,
            "only the id inside a link differs" },
        { { { "notes", linkA }, { "note_date", at(9) }, { "highlight_style", "2" } }, true,
            "only date and style differ" },
        { { { "notes", linkA }, { "notetitle", "x" } }, false, "a title is content" },
        { { { "notes", linkA }, { "mindlinks", "c1" } }, false, "the child list is content" },
    };
    int n = 0;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        auto other = make(QStringLiteral("h%1").arg(++n + 1), c.values);
        EXPECT_EQ(one->contentHash() == other->contentHash(), c.same);
        EXPECT_TRUE(one->contentHash().startsWith('<'));
    }
}

TEST_F(NoteSyncForm, CrcMapsAndAppData)
{
    // Holds one entry for each rule checked below: a highlight with a rectangle, an HTML item with
    // a size and one without, and a hand drawing.
    auto n = make("crc",
        { { "note_date", at(1) }, { "author", "me" }, { "media_list", "m-" }, { "startpage", 3 },
            { "highlights",
                QVariantList { QVariantMap {
                    { "paint", "abcdefghij" }, { "pdf_rect", QRectF(1, 2, 3.1, 4) }, { "pdf_page", 5 } } } },
            { "notes",
                QVariantList {
                    QVariantMap { { "type", "HtmlNote" }, { "text", "<b>x</b>" }, { "htmlSize", 40 } },
                    QVariantMap { { "type", "HtmlNote" }, { "text", "no size" } },
                    QVariantMap {
                        { "type", "PaintNote" }, { "paint", "handpaint123" }, { "hand", true } } } } });
    // The flag governs media_list as well as note_date; both are missing from the second map.
    const QVariantMap withDates = n->dictionaryOfDataCRC(true);
    const QVariantMap noDates = n->dictionaryOfDataCRC(false);
    EXPECT_TRUE(withDates.contains("note_date") && withDates.contains("media_list"));
    EXPECT_FALSE(noDates.contains("note_date") || noDates.contains("media_list"));
    for (const char *key : { "author", "usn", "synchash", "syncapphash" })
        EXPECT_FALSE(withDates.contains(key)) << key;
    EXPECT_EQ(withDates.value("mindlinks").toLongLong(), 0) << "nil counts as no bytes";
    EXPECT_NE(n->hashOfDataCRC(), n->hashOfDataCRCNoDate());

    const QVariantMap app = n->appData();
    EXPECT_EQ(app.value("version").toString(), "1.2");
    // Paint ids are shortened to their first eight characters, so "handpaint123" is listed as
    // "handpain". The highlight's own paint does not appear in this list.
    EXPECT_EQ(app.value("handlist").toList(), QVariantList { "handpain" });
    // The key is "abcdefghij" cut to eight characters. The value is x, y, width and height with
    // six decimals each, followed by the page number 5.
    EXPECT_EQ(
        app.value("rectmap").toMap().value("abcdefgh").toString(), "1.000000,2.000000,3.100000,4.000000,5");
    EXPECT_EQ(app.value("htmlsizemap").toMap().size(), 1) << "items without htmlSize add nothing";
    // The date is given as seconds with a fraction, so the milliseconds are divided by 1000.0 and
    // not by an integer, which would cut them off.
    EXPECT_DOUBLE_EQ(app.value("note_date").toDouble(), at(1).toMSecsSinceEpoch() / 1000.0);
    // A note without matching items gets no key at all for these two entries, where an empty map
    // or list might be expected.
    auto bare = make("bare", {});
    EXPECT_FALSE(bare->appData().contains("htmlsizemap"));
    EXPECT_FALSE(bare->appData().contains("handlist"));
    EXPECT_NE(n->appHash(), bare->appHash());
}

} // namespace
