// EPUB books in the library: an EPUB book dropped into the documents folder under a file name of
// its own shows in the books pane with the title its package gives and the cover its package
// names (an XHTML page with a coloured ground), and the store keeps that title, the author its
// NCX names and the cover, on disk at once.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::booksPane;
using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Orchard Almanac");
const QString kAuthor = QStringLiteral("Mara Quill");
const QColor kCover(40, 120, 200);

} // namespace

TEST(Journey, TheLibraryShowsAnEpubBooksOwnTitleAuthorAndCover)
{
    Journey j("epub");
    ASSERT_TRUE(
        j.addBook("download-2231.epub", vltest::journeyEpub({ .title = kTitle, .cover = kCover }, kAuthor)));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // The book's information is read from its package: the books pane shows it under its own title.
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !vltest::booksPaneLabel(shown, kTitle).isEmpty(); }, 30000, &s))
        << s.describe().toStdString();
    EXPECT_TRUE(vltest::booksPaneLabel(s, QStringLiteral("download-2231")).isEmpty())
        << "the file name is not the title";
    const QRect middle(booksPane(s).center() - QPoint(60, 60), QSize(120, 120));
    ASSERT_TRUE(j.waitForShot(
        "epub-library",
        [&](const QImage &shot) {
            return vltest::darkPixels(shot, vltest::booksPaneLabel(s, kTitle)) > 20
                && vltest::darkPixels(shot, middle) < 200;
        },
        30000))
        << "the title is drawn";

    // Its cover: the cover page drawn off screen, its ground the book's colour.
    ASSERT_TRUE(j.waitForShot(
        "epub-cover", [&](const QImage &shot) { return vltest::pixelsOf(shot, booksPane(s), kCover) > 2000; },
        30000))
        << "the books pane shows the cover page's colour" << j.stderrText().toStdString();

    // The store already keeps the book's own title and author, not its file name: they are on disk
    // when the process dies.
    j.kill();
    EXPECT_EQ(j.rows("select title from e_BookConfig"), QStringList { kTitle });
    EXPECT_EQ(j.rows("select author from e_Book"), QStringList { kAuthor });
    EXPECT_EQ(j.rows("select length(thumbnail) > 0 from e_Book"), QStringList { QStringLiteral("1") })
        << "the cover is stored";
}
