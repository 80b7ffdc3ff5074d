// A damaged, an empty and a locked PDF beside a good book: the library says which cannot be read;
// opening each says what is wrong in words a person understands and leads back to the library; the
// locked one asks for its password, says when it is wrong, can be cancelled (Escape too), also
// after a restart, and opens with the right password; nothing crashes and the good book opens.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

// The bytes of `plain` encrypted with user password `password` (qpdf), empty on failure.
QByteArray lockedCopy(const QByteArray &plain, const QString &password)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("plain.pdf"), out = dir.filePath("locked.pdf");
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(plain) != plain.size())
        return {};
    file.close();
    QProcess qpdf;
    qpdf.start("qpdf", { "--encrypt", password, password + "-owner", "256", "--", in, out });
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        return {};
    QFile result(out);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

bool libraryShows(Journey &journey, const QString &title)
{
    return journey.waitForScreen([&](const Screen &s) {
        return !vltest::booksPaneLabel(s, title).isEmpty() && !s.shows("Table of Contents");
    });
}

// Clicks the book titled `title` in the library, once the page has settled, until a label
// containing `words` shows (a person clicks again when a click brought nothing); answers it.
QRect openAndWaitFor(Journey &journey, const QString &title, const QString &words)
{
    for (int click = 0; click < 3; ++click) {
        if (!journey.waitForQuiet() || !vltest::clickBookEntry(journey, title))
            return {};
        Screen shown;
        if (journey.waitForScreen(
                [&](const Screen &now) { return !now.labelsContaining(words).isEmpty(); }, 10000, &shown))
            return shown.labelsContaining(words).first().rect;
    }
    return {};
}

} // namespace

TEST(Journey, BrokenBooksSayWhatIsWrongAndTheLockedOneAsksForItsPassword)
{
    Journey j("broken-books");
    const QByteArray good = vltest::journeyBook({ .title = "Good Book", .pages = 4 });
    const QByteArray locked = lockedCopy(vltest::journeyBook({ .title = "Locked", .pages = 3 }), "orchard");
    ASSERT_FALSE(locked.isEmpty()) << "qpdf made no locked copy";
    ASSERT_TRUE(j.addBook("Good Book.pdf", good));
    ASSERT_TRUE(j.addBook("Damaged.pdf", good.left(good.size() / 3)));
    ASSERT_TRUE(j.addBook("Empty.pdf", QByteArray()));
    ASSERT_TRUE(j.addBook("Locked.pdf", locked));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // The shelf's grid lists every book, also those that cannot be read as they are, each by its
    // title under its cover.
    Screen s;
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) {
        for (const char *title : { "Good Book", "Damaged", "Empty", "Locked" })
            if (vltest::gridCover(shown, title).isEmpty())
                return false;
        return true;
    })) << j.screen().describe().toStdString();
    j.shot("library");

    // The damaged book: a message in words, and OK leads back.
    const QRect damaged = openAndWaitFor(j, "Damaged", "cannot be opened");
    ASSERT_FALSE(damaged.isEmpty()) << j.screen().describe().toStdString();
    EXPECT_TRUE(j.screen().labelsContaining("Preview").isEmpty()) << "no word of another system's programs";
    j.shot("damaged");
    j.click(j.screen().label("OK").center());
    ASSERT_TRUE(libraryShows(j, "Good Book")) << "back in the library";

    // The empty book: the same, closed with Return.
    ASSERT_FALSE(openAndWaitFor(j, "Empty", "no pages").isEmpty()) << j.screen().describe().toStdString();
    j.shot("empty");
    j.key("Return");
    ASSERT_TRUE(libraryShows(j, "Good Book"));

    // The locked book asks; a wrong password is told; Escape leaves it for the library.
    ASSERT_FALSE(openAndWaitFor(j, "Locked", "password").isEmpty()) << j.screen().describe().toStdString();
    EXPECT_TRUE(j.screen().shows("Cancel")) << "the prompt can be left";
    j.type("pear");
    j.key("Return");
    ASSERT_FALSE(j.waitForLabel("That password is not correct.").isEmpty())
        << j.screen().describe().toStdString();
    j.shot("wrong-password");
    j.key("Escape");
    ASSERT_TRUE(libraryShows(j, "Good Book")) << "Escape leaves the prompt for the library";

    // After a restart in the middle of the prompt, it can still be left.
    ASSERT_FALSE(openAndWaitFor(j, "Locked", "password").isEmpty());
    j.kill();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    Screen after;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return !vltest::booksPaneLabel(shown, "Good Book").isEmpty()
                || !shown.labelsContaining("password").isEmpty();
        },
        60000, &after));
    if (!after.labelsContaining("password").isEmpty()) {
        j.shot("prompt-after-restart");
        j.click(after.label("Cancel").center());
    }
    ASSERT_TRUE(libraryShows(j, "Good Book")) << "the library, not a trap";

    // The right password opens it; the good book opens as ever; nothing crashed.
    ASSERT_FALSE(openAndWaitFor(j, "Locked", "password").isEmpty());
    j.type("orchard");
    j.key("Return");
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) {
        return shown.labelsContaining("password").isEmpty() && shown.shows("Table of Contents");
    }));
    const QColor cover = vltest::JourneyBookSpec().cover;
    EXPECT_TRUE(j.waitForShot("locked-open", [&](const QImage &shot) {
        return vltest::pixelsOf(shot, vltest::readerArea(j.screen()), cover) > 100000;
    })) << "its cover page shows";
    j.key("ctrl+shift+l");
    ASSERT_TRUE(libraryShows(j, "Good Book")) << "Ctrl+Shift+L leads back to the library";
    // The library page loads anew on the way back; a click in the moment its renderer changes is
    // not taken, and a person clicks again.
    bool opened = false;
    for (int click = 0; click < 3 && !opened; ++click)
        opened = vltest::openBookFromCover(j, "Good Book");
    EXPECT_TRUE(opened) << "the good book opens at its cover page";
    EXPECT_TRUE(j.isRunning()) << "nothing crashed";
}

namespace {

// The pictures and links of the library page named `title`.
int entriesNamed(const Screen &s, const QString &title)
{
    int n = 0;
    const QRect pane = vltest::booksPane(s);
    for (const Screen::Label &label : s.labels)
        n += label.text == title && pane.contains(label.rect.center());
    return n;
}

} // namespace

// A copy of a book cut short, put into the documents folder while the application runs (as a
// person copies a file there), begins like the book: the library does not take it for the book
// but says so in an alert naming both; the library keeps one card for the book, the book keeps
// its note, and a kill right after leaves one book row with its note in the store.
TEST(Journey, ACopyCutShortIsNotTakenForTheBookAndTheLibrarySaysSo)
{
    Journey j("cut-copy");
    // Pages enough that the file runs well past the identity's head, which its cut copy keeps.
    const vltest::JourneyBookSpec octave { .title = "octave", .pages = 300 };
    const QByteArray whole = vltest::journeyBook(octave);
    const QByteArray cut = whole.left(whole.size() * 2 / 3);
    ASSERT_GT(cut.size(), 100000) << "the cut copy must keep the identity's head (61,440 bytes) and more";
    const QString fault = vltest::startWithOneHighlight(j, octave);
    ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
    const QStringList book = j.rows("select md5, md5long from e_Book");
    ASSERT_EQ(book.size(), 1);
    const QString md5 = book.first().section('|', 0, 0);
    ASSERT_EQ(j.rows("select count(*) from e_BookNote where bookmd5 = '" + md5 + "' or bookmd5 = '"
                  + book.first().section('|', 1, 1) + "'"),
        QStringList({ "1" }));
    j.key("ctrl+shift+l");
    ASSERT_TRUE(libraryShows(j, "octave")) << "back in the library";
    const int entries = entriesNamed(j.screen(), "octave");

    // The cut copy lands in the documents folder; the folder watch brings it to the library.
    ASSERT_TRUE(j.addBook("truncated.pdf", cut));
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.labelsContaining("was not added").isEmpty(); }, 60000, &s))
        << s.describe().toStdString();
    const QString said = s.labelsContaining("was not added").first().text;
    EXPECT_TRUE(said.contains("\u201ctruncated.pdf\u201d")) << said.toStdString();
    EXPECT_TRUE(said.contains("\u201coctave\u201d")) << said.toStdString();
    EXPECT_TRUE(s.shows("File Not Added"));
    j.shot("cut-copy-refused");
    j.click(s.label("OK").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) {
        return shown.labelsContaining("was not added").isEmpty();
    })) << "OK closes the alert";

    // One item, the book's, with its cover; none for the cut copy.
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !vltest::gridCover(shown, "octave").isEmpty(); }, 30000, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();
    EXPECT_EQ(entriesNamed(s, "octave"), entries) << "no second item: " << s.describe().toStdString();
    EXPECT_EQ(entriesNamed(s, "truncated"), 0);
    EXPECT_TRUE(j.waitForShot(
        "cut-copy-library",
        [&](const QImage &shot) { return vltest::tintedPixels(shot, vltest::gridCover(s, "octave")) > 1000; },
        30000))
        << "the cover shows";

    // A kill right after: one book row, the book's own, with its note.
    j.kill();
    EXPECT_EQ(j.rows("select file, md5 from e_Book"), QStringList({ "octave.pdf|" + md5 }));
    EXPECT_EQ(j.rows("select count(*) from e_BookNote where bookmd5 = '" + md5 + "' or bookmd5 = '"
                  + book.first().section('|', 1, 1) + "'"),
        QStringList({ "1" }));
    EXPECT_TRUE(QFile::exists(j.profile().documentsFolder() + "/truncated.pdf"))
        << "the refused file is the user's: it stays where it was put";
}
