// The comment items of a note as dictionaries for page scripts: one table of cases, each a note
// with one or two comment items and what its list must hold.
#include "ModelTestSupport.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/ResolveNoteHtmlMedia.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

using modeltest::StoreTest;

// Shortens the tables below, which consist largely of string keys and values.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QByteArray pngBytes()
{
    return vltest::solidPng(QSize(8, 6), Qt::darkCyan);
}

// SetUp stores the book and the notes that link comments can point to. linksOf then builds one
// note per call from the given items and returns its list, so a test case is just items in and
// entries out.
class NoteLinksTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_folder = QString::fromStdString(vltest::makeTempDir("links"));
        // The medium's bytes are the duration in decimal seconds, so storing "3725" gives a sound
        // of that length without any audio data.
        SetNoteAudioDurationFunction([](const QByteArray &data) { return data.toDouble(); });
        // This book has a file name but no title of its own, which is what the file name case in
        // the table relies on.
        insert(s("Book"), { { s("md5"), kOtherBook }, { s("file"), s("Other Book.pdf") } });
        // The excerpt contains markup characters so that a link label made from it shows whether
        // it was escaped.
        insert(s("BookNote"),
            { { s("noteid"), s("L1") }, { s("bookmd5"), kOwnBook },
                { s("highlight_text"), s("Linked <one>") },
                { s("highlight_style"), s("tarnel-annotation23") } });
        // The second target exists on purpose: when its URL stays plain text, the reason is the
        // limit of one link and not a missing note.
        insert(s("BookNote"), { { s("noteid"), s("L2") }, { s("highlight_text"), s("Second") } });
        EXPECT_TRUE(tool()->savedb());
    }
    void TearDown() override
    {
        SetNoteAudioDurationFunction({});
        StoreTest::TearDown();
    }
    QString addMedia(const QByteArray &data)
    {
        const QString md5 = DataMD5Hex(data);
        insert(s("Media"), { { s("md5"), md5 }, { s("data"), data } });
        return md5;
    }
    // A new noteid on each call (N1, N2 and so on) keeps the cases apart. The note's author is
    // "me", and the participants give "you" the name Ann and "ghost" an empty name, which covers
    // the three outcomes for an author label. The items are set after the insert and read back
    // without a save.
    QVariantList linksOf(const QVariantList &items, bool cloze)
    {
        auto note = store::recordCast<CvBookNote>(insert(s("BookNote"),
            { { s("noteid"), s("N%1").arg(++m_count) }, { s("bookmd5"), kOwnBook },
                { s("author"), s("me") } }));
        note->setNotes(items);
        const QVariantMap participants { { s("you"), QVariantMap { { s("name"), s("Ann") } } },
            { s("ghost"), QVariantMap { { s("name"), QString() } } } };
        return note->getNoteLinks(m_folder, cloze, participants);
    }

    // Thirty-two hex digits, the form of an MD5 key. No Book record is stored for this one; it
    // matters just as the book that the test notes and L1 share.
    const QString kOwnBook = QString(32, QLatin1Char('a'));
    const QString kOtherBook = QString(32, QLatin1Char('b'));
    QString m_folder;
    int m_count = 0;
};

// Lets the tables write string literals as keys. If a key is given twice, the later value wins.
QVariantMap item(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap m;
    for (const auto &[k, v] : values)
        m.insert(QString::fromUtf8(k), v);
    return m;
}

TEST_F(NoteLinksTest, EachCommentKindGivesItsEntry)
{
    const QString paint = addMedia(pngBytes());
    const QString s59 = addMedia("59"), s3600 = addMedia("3600"), s3725 = addMedia("3725");
    // The multiquestionindices value is what makes this drawing masked. It is kept apart because
    // it is used twice, without cloze in the table and with cloze after it.
    const QVariantMap masked = item({ { "type", s("PaintNote") }, { "paint", paint },
        { "size", QSizeF(10, 10) }, { "multiquestionindices", QVariantList { 1 } } });

    struct Case
    {
        const char *name;
        QVariantList items;
        bool cloze;
        QVariantList expected; // exact entries; file-dependent values checked below
    };
    // Voice durations show minutes and seconds within the hour: 3600 seconds give 00:00, and 3725,
    // which is one hour, two minutes and five seconds, gives 02:05. An author label appears for
    // "you" but not for the note's own author or for a participant with an empty name. The entry
    // for L1 also takes its style from the stored note, with tarnel-annotation23 coming out as
    // tarnel-annotation3.
    const Case cases[] = {
        { "hashtag and http link are hot words; a note URL is none",
            { item({ { "type", s("TextNote") },
                { "text", s("see #tag at http://x.org/a and revuvivudivud://note/gone-1") } }) },
            false,
            { item({ { "_type", s("text") },
                { "_text",
                    s("see <span data-href='#tag' class='hotlink'>#tag</span> at "
                      "<span data-href='http://x.org/a' class='hotlink'>http://x.org/a</span> and "
                      "revuvivudivud://note/gone-1") } }) } },
        { "only the first of two note URLs becomes a link, labelled escaped",
            { item({ { "type", s("TextNote") },
                { "text", s("revuvivudivud://note/L1 revuvivudivud://note/L2") } }) },
            false,
            { item({ { "_type", s("text") },
                { "_text",
                    s("<span class='hotlink'><a href = \"revuvivudivud://note/L1\">Linked "
                      "&lt;one&gt;</a></span> "
                      "revuvivudivud://note/L2") } }) } },
        { "CR LF is one break; markup in plain text is escaped",
            { item({ { "type", s("TextNote") }, { "text", s("a\r\n<b>b</b>") } }) }, false,
            { item({ { "_type", s("text") }, { "_text", s("a<br/>&lt;b&gt;b&lt;/b&gt;") } }) } },
        { "masked drawing left out without cloze", { masked }, false, {} },
        { "voice comments keep minutes within the hour",
            { item({ { "type", s("AudioNote") }, { "audio", s59 } }),
                item({ { "type", s("AudioNote") }, { "audio", s3600 }, { "author", s("me") } }),
                item({ { "type", s("AudioNote") }, { "audio", s3725 }, { "author", s("you") } }),
                item({ { "type", s("AudioNote") }, { "audio", s59 }, { "author", s("ghost") } }) },
            false,
            { item({ { "_type", s("audio") }, { "_href", s59 }, { "_duration", s("00:59") } }),
                item({ { "_type", s("audio") }, { "_href", s3600 }, { "_duration", s("00:00") } }),
                item({ { "_type", s("audio") }, { "_href", s3725 }, { "_duration", s("02:05") },
                    { "_author", s("Ann:") } }),
                item({ { "_type", s("audio") }, { "_href", s59 }, { "_duration", s("00:59") } }) } },
        { "unknown types give nothing", { item({ { "type", s("Whatever") }, { "text", s("x") } }) }, false,
            {} },
        { "missing or wrongly typed keys leave their entry keys out",
            { item({ { "type", s("TextNote") }, { "text", 42 } }), item({ { "type", s("AudioNote") } }),
                item({ { "type", s("PaintNote") }, { "paint", 3 }, { "size", s("big") } }),
                item({ { "type", s("LinkNote") }, { "noteid", 7 }, { "q_htext", QVariantList { 1 } },
                    { "q_notetext", QVariantMap {} }, { "bookmd5", 5 } }),
                item({ { "type", s("HtmlNote") }, { "text", s("t") }, { "html", 1 } }) },
            false,
            { item({ { "_type", s("text") } }), item({ { "_type", s("audio") } }),
                item({ { "_type", s("paint") }, { "_painttype", s("paintbrush") } }),
                item({ { "_type", s("reference") } }),
                item({ { "_type", s("html") }, { "_text", s("t") } }) } },
        { "link to a note of the same book has no book title",
            { item({ { "type", s("LinkNote") }, { "noteid", s("L1") }, { "bookmd5", kOwnBook },
                { "q_htext", s("**big** & small") }, { "q_notetext", s("l1\r\nl2<i>") } }) },
            false,
            { item({ { "_type", s("reference") }, { "_noteid", s("L1") },
                { "_htext", s("<strong>big</strong> &amp; small") }, { "_notetext", s("l1<br/>l2&lt;i&gt;") },
                { "_hstyle", s("tarnel-annotation3") } }) } },
        { "link into a book without a settings title shows its file name",
            { item({ { "type", s("LinkNote") }, { "noteid", s("gone") }, { "bookmd5", kOtherBook } }) },
            false,
            { item({ { "_type", s("reference") }, { "_noteid", s("gone") },
                { "_booktitle", s("Other Book") } }) } },
    };
    // The lists are compared whole, so an unexpected extra key fails a case just like a missing
    // one. A failure does not stop the loop, and the case name tells which one it was.
    for (const Case &c : cases)
        EXPECT_EQ(linksOf(c.items, c.cloze), c.expected) << c.name;

    const QVariantList withCloze = linksOf({ masked }, true);
    // Stops the test here when the list is empty, because the next lines index its first element.
    ASSERT_EQ(withCloze.size(), 1) << "a masked drawing is listed with cloze";
    EXPECT_EQ(withCloze[0].toMap().value(s("_type")), s("paint"));
    EXPECT_EQ(withCloze[0].toMap().value(s("_painttype")), s("paintbrush"));
    // The picture's file name is not fixed by this test, so it checks that the href, taken
    // relative to the output folder, leads to a file that was written.
    EXPECT_TRUE(QFileInfo::exists(m_folder + u'/' + withCloze[0].toMap().value(s("_href")).toString()));
}

TEST_F(NoteLinksTest, PicturesArePaddedAndRichHtmlIsCleanedWithItsHash)
{
    const QString paint = addMedia(pngBytes());
    // The pdf_rect and pdf_page values set this item apart from the drawing in the previous test
    // and make its type "picture" instead of "paintbrush". The second item carries plain text as
    // well as HTML, and both must reach the entry.
    const QVariantList links
        = linksOf({ item({ { "type", s("PaintNote") }, { "paint", paint }, { "size", QSizeF(100, 40) },
                        { "pdf_rect", QRectF(0, 0, 10, 10) }, { "pdf_page", 1 } }),
                      item({ { "type", s("HtmlNote") }, { "text", s("plain") },
                          { "html",
                              s("<p onclick='x()'>rich<script>alert(1)</script><img "
                                "src='http://evil/x.png'/></p>") } }) },
            false);
    ASSERT_EQ(links.size(), 2);
    const QVariantMap picture = links[0].toMap();
    EXPECT_EQ(picture.value(s("_painttype")), s("picture"));
    EXPECT_EQ(picture.value(s("_href")), s("hnote_%1_01.png").arg(paint));
    // The stored size is 100 by 40, so the padded picture is 20 wider and 50 higher. The padded
    // file also has its own name, with _01 after the hash.
    EXPECT_EQ(picture.value(s("_size")), item({ { "_width", 120 }, { "_height", 90 } }));

    const QVariantMap rich = links[1].toMap();
    EXPECT_EQ(rich.value(s("_type")), s("html"));
    EXPECT_EQ(rich.value(s("_text")), s("plain"));
    const QString html = rich.value(s("_html")).toString();
    EXPECT_TRUE(html.contains(s("rich")));
    // Looking for "alert" as well as "script" makes sure the script's content went with its tag
    // and was not left behind as text.
    for (const char *gone : { "script", "onclick", "alert", "http:" })
        EXPECT_FALSE(html.contains(s(gone))) << gone;
    // The hash is taken over the cleaned HTML that the entry holds, not over the HTML stored in
    // the note.
    EXPECT_EQ(rich.value(s("_hash")), DataMD5Hex(html.toUtf8()));
}

} // namespace
