// The note record: the packed zindex word, the derived media list and comment text, the notebook
// hashtags they feed, the small lookups, the comment numbering and the flashcard parts.
#include "model/CvBookNote.h"
#include "model/CvTopic.h"

#include "ModelTestSupport.h"

namespace {

// kBook64 begins with kBook32, so the two are the long and short identity of one book, while
// kOther shares no such beginning. Variables at namespace scope are initialised in the order they
// stand in the file, so kBook32 has to come before kBook64.
const QString kBook32 = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kBook64 = kBook32 + QStringLiteral("00112233445566778899aabbccddeeff");
const QString kOther = QStringLiteral("fedcba9876543210fedcba9876543210");

// The type is inserted last and therefore wins over a type key that may already be among the given
// ones.
QVariantMap item(const QString &type, const QVariantMap &keys = {})
{
    QVariantMap m = keys;
    m.insert(QStringLiteral("type"), type);
    return m;
}

class NoteRecordTest : public modeltest::StoreTest
{
protected:
    // Fills in an id and the notebook T1 where the case names none. Values that are given stay as
    // they are, which lets a test put a note into T2 or into a notebook that does not exist.
    std::shared_ptr<CvBookNote> note(const QVariantMap &values = {})
    {
        QVariantMap v = values;
        if (!v.contains("noteid"))
            v.insert("noteid", QStringLiteral("N%1").arg(++m_count));
        if (!v.contains("topicid"))
            v.insert("topicid", "T1");
        return store::recordCast<CvBookNote>(insert("BookNote", v));
    }
    std::shared_ptr<CvTopic> topic(const QVariantMap &values)
    {
        return store::recordCast<CvTopic>(insert("Topic", values));
    }
    // GoogleTest builds a new fixture object for each test, so the numbering starts again at N1.
    int m_count = 0;
};

} // namespace

TEST_F(NoteRecordTest, ZindexFields)
{
    struct Case
    {
        const char *why;
        // A signed 32-bit word: its top bit is both the hidden flag and the sign, which the last
        // check in the loop relies on.
        qint32 word;
        int level, question;
        bool wholeWord, hidden;
    };
    const Case cases[] = {
        { "zero is level 0, automatic question, whole words, visible", 0, 0, 0, true, false },
        { "the sign bit alone is hidden and nothing else", qint32(0x80000000u), 0, 0, true, true },
        { "bit 30 clears whole-word", 1 << 30, 0, 0, false, false },
        { "question part in bits 16-29", 5 << 16, 0, 5, true, false },
        { "largest question part", qint32(0x3FFFu << 16), 0, 16383, true, false },
        { "z-level in the low 16 bits", 0xFFFF, 65535, 0, true, false },
        { "every bit set", -1, 65535, 16383, false, true },
    };
    // One note serves the whole table because setZindex() replaces the complete word; nothing of
    // the previous case may remain.
    auto n = note();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        n->setZindex(c.word);
        EXPECT_EQ(n->zLevel(), c.level);
        EXPECT_EQ(n->questionIndex(), c.question);
        EXPECT_EQ(n->wholeWord(), c.wholeWord);
        EXPECT_EQ(n->hidden(), c.hidden);
        EXPECT_EQ(n->hidden(), n->zindex() < 0) << "the store finds hidden notes with zindex < 0";
    }
}

TEST_F(NoteRecordTest, ZindexSettersChangeOnlyTheirField)
{
    auto n = note();
    // Hidden is set first so that the three setters after it would expose themselves if they
    // rebuilt the word instead of changing their own bits.
    n->setHidden(true);
    n->setZLevel(7);
    n->setWholeWord(false);
    n->setQuestionIndex(5);
    EXPECT_TRUE(n->hidden()) << "a question index keeps the note hidden";
    EXPECT_EQ(n->zLevel(), 7);
    EXPECT_FALSE(n->wholeWord());
    EXPECT_EQ(n->questionIndex(), 5);
    // 0x12345 has a bit above the low 16. Unmasked it would land in bit 16, the lowest bit of the
    // question index.
    n->setZLevel(0x12345); // masked to 16 bits
    EXPECT_EQ(n->zLevel(), 0x2345);
    EXPECT_EQ(n->questionIndex(), 5);
    // 0x4001 is bit 14 plus 1. Unmasked, bit 14 would land in bit 30 of the word and change the
    // whole-word flag; cut to 14 bits, 1 is left.
    n->setQuestionIndex(0x4001); // masked to 14 bits
    EXPECT_EQ(n->questionIndex(), 1);
    EXPECT_TRUE(n->hidden());
    n->setHidden(false);
    n->setWholeWord(true);
    // Visible and whole-word are both stored as a clear bit, so just the question index 1 and the
    // z-level 0x2345 remain in the word.
    EXPECT_EQ(n->zindex(), (1 << 16) | 0x2345);
    EXPECT_FALSE(n->note_date().isValid()) << "zindex accessors never touch note_date";
}

TEST_F(NoteRecordTest, MediaListOrderAndDerivedText)
{
    auto n
        = note({ { "highlights",
                     QVariantList { QVariantMap { { "paint", "h1" } }, QVariantMap { { "paint", "h2" } } } },
            { "highlight_pic", QVariantMap { { "paint", "pic" } } }, { "recognize_media", "reco" } });
    n->setNotes({
        item("HtmlNote",
            { { "text", "rich" },
                { "medialst",
                    QVariantList { QVariantMap { { "hash", "m1" }, { "type", "image/png" } },
                        QVariantMap { { "hash", "m2" }, { "type", "audio/mp4" } } } } }),
        item("PaintNote", { { "paint", "p1" }, { "paintPdfAll", "p1all" }, { "hand", true } }),
        item("AudioNote", { { "audio", "a1" }, { "actions", "a1act" } }),
        item("LinkNote",
            { { "noteid", "X" }, { "q_hpic", QVariantMap { { "paint", "lp" } } }, { "q_htext", "linked" } }),
        item("TextNote", { { "text", "line<br/>two" } }),
        item("Mystery", { { "paint", "ignored" }, { "text", "ignored too" } }),
    });
    n->updateMediaList();
    // The order is the excerpts in highlights, then the comments in list order, then highlight_pic
    // and recognize_media. A dash follows each hash, the last one included. The item of unknown
    // type adds nothing, although it has a paint and a text key.
    EXPECT_EQ(n->media_list(), "h1-h2-m1-m2-p1-p1all-a1-a1act-lp-pic-reco-");
    // Parts are joined by a blank line. A paint or audio comment has no text of its own and stands
    // as hashtags, with a second one for handwriting; a link gives its copied excerpt, and a br
    // tag becomes a line break.
    EXPECT_EQ(n->notes_text(),
        "rich\n\n#vellorance_picture\n\n#vellorance_handwriting\n\n#vellorance_voice\n\n"
        "linked\n\nline\ntwo");
    // The dash at the end of the list must not produce an empty member in the set.
    EXPECT_EQ(n->mediaSet(),
        (QSet<QString> { "h1", "h2", "m1", "m2", "p1", "p1all", "a1", "a1act", "lp", "pic", "reco" }));
    // m2 belongs here through its media type audio/mp4, although it sits in an HtmlNote; m1 is an
    // image and stays out.
    EXPECT_EQ(n->getAudioLst(), (QStringList { "m2", "a1" }));
    EXPECT_EQ(n->notes().size(), 6) << "an unknown item type is kept";
}

TEST_F(NoteRecordTest, DerivedFieldsEdgeCases)
{
    struct Case
    {
        const char *why;
        QVariantMap values;
        QVariantList notes;
        QString media;
        QString text;
    };
    const Case cases[] = {
        { "a picture excerpt alone",
            { { "highlight_pic", QVariantMap { { "paint", "pic" }, { "size", QSizeF(3, 4) } } } }, {}, "pic-",
            "" },
        { "no media gives the empty text", {}, { item("TextNote", { { "text", "x" } }) }, "", "x" },
        { "a text that is no string reads as empty", {}, { item("TextNote", { { "text", 42 } }) }, "", "" },
        { "a paint note without hand writing", {}, { item("PaintNote", { { "paint", "p" } }) }, "p-",
            "#vellorance_picture" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto n = note(c.values);
        // A case without comments leaves the list unset instead of storing an empty one, which is
        // a different state until updateMediaList() runs.
        if (!c.notes.isEmpty())
            n->setNotes(c.notes);
        n->updateMediaList();
        EXPECT_FALSE(n->isNil("media_list")) << "never nil";
        EXPECT_EQ(n->media_list(), c.media);
        EXPECT_EQ(n->notes_text(), c.text);
    }
}

TEST_F(NoteRecordTest, EmptyCommentListIsStoredAsNil)
{
    auto n = note();
    // An empty list is not nil at first. updateMediaList() turns it into nil, so the order of the
    // checks around that call matters.
    n->setNotes({});
    EXPECT_FALSE(n->isNil("notes"));
    n->updateMediaList();
    EXPECT_TRUE(n->isNil("notes"));
    ASSERT_TRUE(tool()->savedb());
}

TEST_F(NoteRecordTest, NewHashtagsReachTheNotebookOnce)
{
    // The double space shows whether the stored text is rewritten, and #voice shows that tags are
    // compared whole: it must not pass for #vellorance_voice.
    auto t = topic({ { "topicid", "T1" }, { "hashtags", "#old  #voice" } });
    auto n = note();
    n->setNotes(
        { item("AudioNote", { { "audio", "a" } }), item("PaintNote", { { "paint", "p" }, { "hand", true } }),
            item("TextNote", { { "text", "#old and #new and #new" } }) });
    n->updateMediaList();
    EXPECT_EQ(n->notes_text(),
        "#vellorance_voice\n\n#vellorance_picture\n\n#vellorance_handwriting\n\n"
        "#old and #new and #new");
    EXPECT_EQ(
        t->hashtags(), "#old  #voice #vellorance_voice #vellorance_picture #vellorance_handwriting #new")
        << "the stored spacing stays, each new tag appended once";
    // A second run finds its own tags in the notebook and must not append them again.
    n->updateMediaList();
    EXPECT_EQ(
        t->hashtags(), "#old  #voice #vellorance_voice #vellorance_picture #vellorance_handwriting #new");

    auto bare = topic({ { "topicid", "T2" } });
    auto m = note({ { "topicid", "T2" } });
    m->setNotes({ item("TextNote", { { "text", "no tags" } }) });
    m->updateMediaList();
    EXPECT_TRUE(bare->isNil("hashtags")) << "nothing new, nothing written";
}

TEST_F(NoteRecordTest, BookIndexInTheNotebook)
{
    // The main book has index 0 and the extra books count from 1, so kOther is 2. The last extra
    // book is a 40-character start of kBook64, yet a note with kBook64 answers 0 because the main
    // book matches its short form.
    auto t = topic({ { "topicid", "T1" }, { "localbookmd5", kBook32 },
        { "booklist", "aaaa|" + kOther + "|" + kBook64.left(40) } });
    // This notebook's main book is kOther and it has no list, so kBook32 is found nowhere and
    // gives -1.
    auto none = topic({ { "topicid", "T2" }, { "localbookmd5", kOther } });
    struct Case
    {
        const char *why;
        QString md5;
        const CvTopic *topic;
        int index;
    };
    const Case cases[] = {
        { "the main book, long form against short", kBook64, t.get(), 0 },
        { "second extra book", kOther, t.get(), 2 },
        { "a book not in the notebook", QString(32, u'9'), t.get(), -1 },
        { "no extra-book list", kBook32, none.get(), -1 },
        { "a note without a book matches nothing", QString(), t.get(), -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto n = note({ { "bookmd5", c.md5 } });
        EXPECT_EQ(n->bookIndexfromTopic(*c.topic), c.index);
    }
    EXPECT_EQ(note({ { "bookmd5", kOther } })->bookIndex(), 2) << "looked up through its own notebook";
    // Without a notebook to look in, the answer is the same -1 as for a book that is not listed.
    EXPECT_EQ(note({ { "topicid", "missing" }, { "bookmd5", kOther } })->bookIndex(), -1);
}

TEST_F(NoteRecordTest, SmallLookups)
{
    struct Pos
    {
        const char *why;
        QString startpos;
        QString postfix;
    };
    // The postfix keeps its leading comma, so it can be put straight behind a newly written point.
    const Pos positions[] = {
        { "two fields", "12.5,30.0", "" },
        { "two more fields", "12.5,30.0,1,7", ",1,7" },
        { "none", "", "" },
    };
    for (const Pos &p : positions) {
        SCOPED_TRACE(p.why);
        EXPECT_EQ(note({ { "startpos", p.startpos } })->startposPostFix(), p.postfix);
    }

    // A note with a page answers its own id. One without a page answers the id of its first link,
    // passing over comments of other types, and nil if it has no link.
    auto onBook = note({ { "startpage", 3 } });
    EXPECT_EQ(onBook->noteidOnBook(), onBook->noteid());
    auto free = note();
    free->setNotes({ item("TextNote", { { "text", "x" } }), item("LinkNote", { { "noteid", "X" } }),
        item("LinkNote", { { "noteid", "Y" } }) });
    EXPECT_EQ(free->noteidOnBook(), "X") << "the first link";
    EXPECT_TRUE(note()->noteidOnBook().isNull());

    auto titled = note({ { "notetitle", "Cells" }, { "highlight_text", "The **cell** wall" } });
    EXPECT_EQ(titled->getNoteTitle(), "Cells");
    EXPECT_EQ(titled->highlight_text_plain(), "The cell wall");
    EXPECT_EQ(titled->highlight_text_html(), "The <strong>cell</strong> wall");
    EXPECT_TRUE(note()->highlight_text_html().isNull());
    EXPECT_EQ(note()->getNoteTitle(), "DefaultNoteTitle") << "the untranslated key stands in";
}

TEST_F(NoteRecordTest, AllNoteTextDropsHashtagsAndNoteUrls)
{
    auto n = note({ { "notetitle", "Title" }, { "highlight_text", "Excerpt" } });
    n->setNotes({ item("TextNote", { { "text", "see #tag  now revuvivudivud://note/AB-12 end" } }) });
    n->updateMediaList();
    // The hashtag goes together with both spaces after it, while the note address goes without its
    // space. That is why one space stands before now and two stand before end. Title, excerpt and
    // comments are joined by single line breaks.
    EXPECT_EQ(n->allNoteText(), "Title\nExcerpt\nsee now  end");
    auto bare = note();
    EXPECT_EQ(bare->allNoteText(), "");
}

TEST_F(NoteRecordTest, DisplayAndInnerIndexes)
{
    // The inner index counts the stored comments and the display index counts those that are
    // shown. The item with multiquestionindices is skipped in the second count, so the two differ
    // for items behind it, and -1 means that there is no counterpart.
    const QVariantMap text = item("TextNote", { { "text", "a" } });
    const QVariantMap complex
        = item("PaintNote", { { "paint", "q" }, { "multiquestionindices", QVariantList { 1, 3 } } });
    auto n = note();
    n->setNotes({ text, complex });
    struct Case
    {
        const char *why;
        int inner, display;
    };
    const Case toDisplay[] = {
        { "the text item", 0, 0 },
        { "the complex item is not shown", 1, -1 },
        { "out of range", 2, -1 },
        { "negative", -1, -1 },
    };
    for (const Case &c : toDisplay) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(n->displayIndexFromInnerIndex(c.inner), c.display);
    }
    EXPECT_EQ(n->innerIndexFromDisplayIndex(0), 0);
    EXPECT_EQ(n->innerIndexFromDisplayIndex(1), -1);

    auto later = note();
    later->setNotes({ complex, text, text });
    // With the complex item first, inner index 2 is the second shown comment and therefore display
    // index 1; the next line makes the same step backwards.
    EXPECT_EQ(later->displayIndexFromInnerIndex(2), 1) << "items after the complex item";
    EXPECT_EQ(later->innerIndexFromDisplayIndex(1), 2);
    EXPECT_EQ(later->notesRemovingComplexQuestion(), (QVariantList { text, text }));
    EXPECT_TRUE(note()->notesRemovingComplexQuestion().isEmpty());
}

TEST_F(NoteRecordTest, FlashcardParts)
{
    const QVariantMap pic { { "paint", "pic" } };
    struct Case
    {
        const char *why;
        QVariantMap values;
        QVariantList notes;
        // The number of parts that exist, not the highest part number: a picture excerpt alone
        // counts 1 although its part number is 2.
        int parts;
        std::optional<int> autoPart;
    };
    // Part numbers are fixed: 1 is the title, 2 the excerpt, and comments start at 3 whether or
    // not the first two exist. So with audio then text the automatic question is 4. An empty title
    // is not counted, and the children a|b add one part together.
    const Case cases[] = {
        { "title, excerpt, two comments and children",
            { { "notetitle", "T" }, { "highlight_text", "x" }, { "mindlinks", "a|b" } },
            { item("TextNote", { { "text", "1" } }), item("TextNote", { { "text", "2" } }) }, 5, 1 },
        { "excerpt and two comments", { { "highlight_text", "x" } },
            { item("TextNote", { { "text", "1" } }), item("TextNote", { { "text", "2" } }) }, 3, 2 },
        { "only an audio comment", {}, { item("AudioNote", { { "audio", "a" } }) }, 1, std::nullopt },
        { "empty title, no excerpt, audio then text", { { "notetitle", "" } },
            { item("AudioNote", { { "audio", "a" } }), item("TextNote", { { "text", "t" } }) }, 2, 4 },
        { "a link without copied excerpt does not qualify", {},
            { item("LinkNote", { { "noteid", "X" } }),
                item("LinkNote", { { "noteid", "Y" }, { "q_htext", "y" } }) },
            2, 4 },
        { "a picture excerpt counts", { { "highlight_pic", pic } }, {}, 1, 2 },
        { "nothing at all", {}, {}, 0, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto n = note(c.values);
        if (!c.notes.isEmpty())
            n->setNotes(c.notes);
        EXPECT_EQ(n->qaPartCount(), c.parts);
        EXPECT_EQ(n->autoQuestionIndex(), c.autoPart);
    }
}

TEST_F(NoteRecordTest, PartValues)
{
    const QVariantMap pic { { "paint", "pic" } };
    const QVariantMap linkPic { { "paint", "lp" } };
    auto n = note({ { "highlight_text", "text" }, { "highlight_pic", pic } });
    // These comments take the parts 3 to 6 in list order, so 7 is the first number past the end.
    n->setNotes({ item("TextNote", { { "text", 7 } }), item("HtmlNote", { { "text", "html" } }),
        item("LinkNote", { { "q_htext", "lt" }, { "q_hpic", linkPic } }),
        item("AudioNote", { { "audio", "a" } }) });
    struct Case
    {
        const char *why;
        int part;
        bool textFirst;
        // An invalid QVariant stands for no part at all, which is different from the valid empty
        // text that part 3 gives.
        QVariant value;
    };
    const Case cases[] = {
        { "picture first by default", 2, false, pic },
        { "text first when asked", 2, true, "text" },
        { "a number as text reads as the empty text", 3, false, "" },
        { "html text", 4, false, "html" },
        { "link: picture first", 5, false, linkPic },
        { "link: text first", 5, true, "lt" },
        { "audio gives no part", 6, false, QVariant() },
        { "beyond the list", 7, false, QVariant() },
        { "below one", 0, false, QVariant() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(n->subnotePartFromIndex(c.part, c.textFirst), c.value);
    }
    n->setQuestionIndex(7);
    EXPECT_FALSE(n->questionPart().isValid()) << "a stale stored index is not corrected";
    // 0 hands the choice back to the automatic rule. With no title that is the excerpt, and its
    // picture goes before its text.
    n->setQuestionIndex(0);
    EXPECT_EQ(n->questionPart(), pic) << "automatic: the excerpt";

    const QVariantMap complex
        = item("PaintNote", { { "paint", "q" }, { "multiquestionindices", QVariantList { 1, 2 } } });
    auto c = note();
    // The text comment is part 3 and the complex item part 4. The automatic choice stops at 3, so
    // complexQuestion() stays empty until 4 is stored.
    c->setNotes({ item("TextNote", { { "text", "a" } }), complex });
    EXPECT_TRUE(c->complexQuestion().isEmpty()) << "the question is the text comment";
    c->setQuestionIndex(4);
    EXPECT_EQ(c->complexQuestion(), complex);
}
