// The library's tag tree in the shelf's column: "+" makes a tag named by typing and Return, a
// second one is swiped under the first and renamed from its row's menu, the parent is folded,
// clicked to filter the shelf's grid and the whole library is shown again. After a SIGKILL the store holds
// the tags, their child lists and the fold.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTagBookTitle = QStringLiteral("Garden Tags Book");
const QString kAllBooks = QStringLiteral("All books");

// The mean of red, green and blue over `area` of a shot.
int meanGrey(const QImage &shot, const QRect &area)
{
    qint64 sum = 0, count = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            sum += qRed(p) + qGreen(p) + qBlue(p);
            count += 3;
        }
    return count ? int(sum / count) : 0;
}

// Waits for the tree's fixed rows in the shelf's column.
bool openTree(Journey &j, Screen *shown)
{
    return j.waitForScreen(
        [](const Screen &x) { return x.shows(kAllBooks) && x.shows(QStringLiteral("Uncategorized")); }, 60000,
        shown);
}

// "+" in the tree's bar, the name typed and Return; waits until the store holds the name.
bool newTag(Journey &j, const QString &name)
{
    Screen s;
    if (!j.waitForScreen(
            [](const Screen &x) { return !x.namedControl("New tag").isEmpty(); }, Journey::kWaitMs, &s))
        return false;
    const int keyboards = j.traceCount("KeyboardDidShow");
    j.click(s.namedControl("New tag").center());
    // The name editor takes the keys half a second after it shows.
    if (!j.waitForTrace("KeyboardDidShow", keyboards + 1) || !j.waitForQuiet(800))
        return false;
    j.type(name);
    j.key("Return");
    return j.waitForRows("select tagname from e_BookTag where tagname = '" + name + "'",
        [](const QStringList &rows) { return rows.size() == 1; });
}

} // namespace

TEST(Journey, TheTagTreeMakesNestsFoldsAndFiltersTags)
{
    Journey j("tag-tree");
    ASSERT_TRUE(j.addBook("Garden Tags Book.pdf", vltest::journeyBook({ .title = kTagBookTitle })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    Screen s;
    ASSERT_TRUE(openTree(j, &s)) << s.describe().toStdString();
    j.shot("tree-empty");

    // Two tags; each new one is the first root, so "Seeds" comes first and "Garden" above it.
    ASSERT_TRUE(newTag(j, QStringLiteral("Seeds"))) << j.screen().describe().toStdString();
    ASSERT_TRUE(newTag(j, QStringLiteral("Garden"))) << j.screen().describe().toStdString();
    // The wheel brings up a row the column has no room for.
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return x.shows("Garden"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    if (!s.shows("Seeds"))
        j.wheel(s.label("Garden").center(), 3);
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Seeds") && x.shows("Garden"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_LT(s.label("Garden").top(), s.label("Seeds").top()) << "the newer tag is on top";

    // A drag to the right on "Seeds" puts it under "Garden".
    const QRect seeds = s.label("Seeds");
    j.drag(seeds.center(), seeds.center() + QPoint(60, 0), 12);
    const QString gardenId = [&] {
        const QStringList ids = j.rows("select tagid from e_BookTag where tagname = 'Garden'");
        return ids.isEmpty() ? QString() : ids.first();
    }();
    const QString seedsId = [&] {
        const QStringList ids = j.rows("select tagid from e_BookTag where tagname = 'Seeds'");
        return ids.isEmpty() ? QString() : ids.first();
    }();
    ASSERT_FALSE(gardenId.isEmpty());
    ASSERT_TRUE(j.waitForRows("select taglinks from e_BookTag where tagname = 'Garden'",
        [&](const QStringList &rows) { return rows == QStringList { seedsId }; }))
        << "Seeds is stored under Garden: "
        << j.rows("select tagname, taglinks from e_BookTag").join(", ").toStdString();
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.label("Seeds").left() > x.label("Garden").left() + 15; },
        Journey::kWaitMs, &s))
        << "the child is indented: " << s.describe().toStdString();
    // The menu of the child's row renames it in place.
    QRect menu;
    for (const Screen::Label &named : s.named)
        if (named.text == "Tag menu" && qAbs(named.rect.center().y() - s.label("Seeds").center().y()) < 20)
            menu = named.rect;
    ASSERT_FALSE(menu.isEmpty()) << "the row offers its menu: " << s.describe().toStdString();
    j.click(menu.center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Rename") && x.shows("Outdent"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.shot("tree-menu");
    const int keyboards = j.traceCount("KeyboardDidShow");
    j.click(s.label("Rename").center());
    ASSERT_TRUE(j.waitForTrace("KeyboardDidShow", keyboards + 1)) << "the rename box has the keyboard";
    ASSERT_TRUE(j.waitForQuiet(800));
    j.key("ctrl+a");
    j.type("Sprouts");
    j.key("Return");
    ASSERT_TRUE(j.waitForRows("select tagid from e_BookTag where tagname = 'Sprouts'",
        [&](const QStringList &rows) { return rows == QStringList { seedsId }; }))
        << j.rows("select tagname from e_BookTag").join(", ").toStdString();
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Sprouts") && !x.shows("Rename"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();

    const QRect garden = s.label("Garden");
    const QImage nested = j.shot("tree-nested");
    // The depth stripes: at the left of the child's row the first stripe, darker than the parent's
    // row at the same place (its ground, left of its fold mark).
    const QRect sprouts = s.label("Sprouts");
    const int rowLeft = garden.left() - 30;
    const int stripe = meanGrey(nested, QRect(rowLeft + 3, sprouts.top(), 12, sprouts.height()));
    const int ground = meanGrey(nested, QRect(rowLeft + 3, garden.top(), 12, garden.height()));
    EXPECT_LT(stripe + 5, ground) << "a depth stripe shows left of the child (" << stripe << " against "
                                  << ground << ")";

    // The fold mark of "Garden" hides "Seeds"; the fold is stored.
    const QRect mark = s.label("-");
    ASSERT_FALSE(mark.isEmpty()) << s.describe().toStdString();
    j.click(mark.center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !x.shows("Sprouts") && x.shows("+"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForRows("select tagclose from e_BookTag where tagname = 'Garden'",
        [](const QStringList &rows) { return rows == QStringList { "1" }; }));

    // A click on "Garden" filters the library: the grid shows the tag's books (the untagged book
    // leaves it) and the tree stays beside it.
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &x) { return !vltest::booksPaneLabel(x, kTagBookTitle).isEmpty(); },
            Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.label("Garden").center() + QPoint(40, 0));
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) {
            return vltest::booksPaneLabel(x, kTagBookTitle).isEmpty() && x.shows(kAllBooks);
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    const QRect highlighted = s.label("Garden");
    QImage filtered;
    ASSERT_TRUE(j.waitForShot(
        "tree-filtered",
        [&](const QImage &shot) {
            filtered = shot;
            return vltest::tintedPixels(
                       shot, QRect(highlighted.left(), highlighted.top(), 150, highlighted.height()))
                > 200;
        },
        Journey::kWaitMs))
        << "the filter's row is highlighted";
    const QRect all = s.label(kAllBooks);
    EXPECT_LT(vltest::tintedPixels(filtered, QRect(all.left(), all.top(), 150, all.height())), 50)
        << "only the filter's row is highlighted";

    // "All books" shows the whole library again.
    j.click(all.center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &x) { return !vltest::booksPaneLabel(x, kTagBookTitle).isEmpty(); },
            Journey::kWaitMs, &s))
        << s.describe().toStdString();

    // A crash right after: the tags, their child lists and the fold are on disk.
    j.kill();
    EXPECT_EQ(
        j.rows("select tagname, ifnull(taglinks, ''), ifnull(tagclose, 0) from e_BookTag order by tagname"),
        (QStringList { "Garden|" + seedsId + "|1", "Sprouts||0" }));
}
