// Placing the note cards: the card table keyed by entry, reuse and remaking, the hide rules, the
// focus card, the column layout (order, shrinking, the forward and backward passes), numbering,
// content dropped far from the anchor, and the badges while the page moves.
#include "NoteLineFixture.h"
#include "model/ModelNotifications.h"
#include "support/CallRecorder.h"

using vltest::NoteLineTest;

namespace {
QDateTime at(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs);
}
} // namespace

// Three updates run on one column, each with the full list of entries wanted: a key given again
// moves its card, a key left out loses it, and an empty list clears the column. NotesDirty stays
// false throughout, so cards may be reused.
TEST_F(NoteLineTest, CardsAreKeptByEntryKeyAndDroppedWithTheirEntries)
{
    const auto n1 = note("N1"), n2 = note("N2");
    line->UpdateNoteline({ entry(n1, 100), entry(n2, 400) }, false);
    FootNoteView *first = card("N1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->superview(), line->notelineView());
    EXPECT_EQ(first->frame(), QRectF(0, 100, 300, 1)) << "the card's origin is its anchor";

    line->UpdateNoteline({ entry(n1, 150) }, false);
    EXPECT_EQ(card("N1"), first) << "the same key keeps its card";
    EXPECT_EQ(first->frame().y(), 150) << "and moves it to the new anchor";
    EXPECT_EQ(card("N2"), nullptr) << "a key not given again loses its card";

    line->UpdateNoteline({}, false);
    EXPECT_TRUE(line->footnoteViewLst().isEmpty()) << "an empty update drops every card";
    EXPECT_TRUE(line->notelineView()->subviews().size() == 2) << "only the width buttons remain";
}

TEST_F(NoteLineTest, NotesDirtyRemakesEveryCardAndAnEntryWithoutKeyMakesNone)
{
    const auto n1 = note("N1"), n2 = note("N2");
    line->UpdateNoteline({ entry(n1, 100), entry(n2, 400) }, false);
    // Weak: a new card may well be allocated where a dropped one was.
    const std::weak_ptr<ui::View> before1 = card("N1")->sharedFromThis(),
                                  before2 = card("N2")->sharedFromThis();

    // This entry has a proper note but a null key. Cards are kept by key, so it gets none: three
    // entries go in and two cards come out.
    NoteLineEntry keyless = entry(note("N3"), 600);
    keyless.key = QString();
    line->UpdateNoteline({ entry(n1, 100), entry(n2, 400), keyless }, true);
    EXPECT_EQ(line->footnoteViewLst().size(), 2);
    EXPECT_TRUE(before1.expired()) << "NotesDirty makes a card again even for an unchanged entry";
    EXPECT_TRUE(before2.expired());
    EXPECT_NE(card("N1"), nullptr);
    EXPECT_EQ(line->notelineView()->subviews().size(), 2 + 2) << "the old cards left the view";
}

// Both updates pass NotesDirty as false with an unchanged entry, which for a loaded card means
// reuse. Here loadingOver() is still false after the first update, so the second drops the card
// and builds another under the same key.
TEST_F(NoteLineTest, AFootNoteStillLoadingIsMadeAgainOnTheNextUpdate)
{
    NoteLineEntry waiting;
    waiting.key = "12|1|2|3|4";
    waiting.link.type = NoteLineLink::Type::FootNote;
    waiting.link.key = waiting.key;
    waiting.link.hasFragment = true;
    waiting.pos = 200;
    line->UpdateNoteline({ waiting }, false);
    ASSERT_NE(card("12|1|2|3|4"), nullptr);
    EXPECT_FALSE(card("12|1|2|3|4")->loadingOver());
    const std::weak_ptr<ui::View> first = card("12|1|2|3|4")->sharedFromThis();
    line->UpdateNoteline({ waiting }, false);
    EXPECT_TRUE(first.expired());
    EXPECT_NE(card("12|1|2|3|4"), nullptr);
}

TEST_F(NoteLineTest, AtEqualAnchorsLinkCardsComeFirstThenOlderHighlights)
{
    const auto newer = note("NEW", "Newer", at(2'000'000'000));
    const auto older = note("OLD", "Older", at(1'000'000'000));
    // The entries go in as newest, oldest, link, and sorted by key they would be L, NEW, OLD.
    // Neither order gives the expected L, OLD, NEW, so the numbers show the sort by kind and then
    // by date.
    line->UpdateNoteline({ entry(newer, 400), entry(older, 400), linkEntry("L", 400) }, false);
    EXPECT_EQ(card("L")->number(), 1);
    EXPECT_EQ(card("OLD")->number(), 2);
    EXPECT_EQ(card("NEW")->number(), 3);
    // A card's top is its anchor plus its offset. All three anchors are 400, so the comparisons
    // below rest on the offsets the layout gave.
    auto top = [&](const char *key) { return card(key)->frame().y() + card(key)->frameYOff(); };
    EXPECT_LT(top("L"), top("OLD"));
    EXPECT_LT(top("OLD"), top("NEW"));
    EXPECT_GE(top("OLD"), top("L") + card("L")->originHeight()) << "no overlap";
}

// Each case gives a column height and cards with their natural heights, then expects a height
// budget and an offset for each card. The figures share one rule: 100 points of the column stay
// free, so H = 700 leaves 600 for cards, and the last card must end by H - 50.
TEST_F(NoteLineTest, ColumnLayoutShrinksPushesAndPulls)
{
    struct Placed
    {
        const char *key;
        double pos;
        float height;
        bool focus;
        float budget; // the height the layout gives
        float yOff; // frame top minus anchor
    };
    struct Case
    {
        const char *why;
        qreal H;
        QList<Placed> cards;
    };
    // 300 x min(1, 4 x 600 / 4160): avail 600, weighted 8 x 220 + 4 x 600.
    const float shrunk = 300.0f * (2400.0f / 4160.0f);
    // Worked through: at H = 1000 a card of 60 anchored at 990 must end at 950, so its top is 890
    // and its offset -100. At H = 700 F runs from 40 to 240, A from 240 to 413.08, and B starts
    // there, 263.08 below its anchor, floored to 263. Two cards of 200 fit into 900, so A runs
    // from 90 to 290 and pushes B to 290 - 150 = 140.
    const QList<Case> cases = {
        { "a single card starts 10 points above its anchor", 1000, { { "A", 30, 60, false, 60, -10 } } },
        { "a card near the bottom is pulled up to end at H - 50", 1000,
            { { "A", 990, 60, false, 60, -100 } } },
        { "the example: the focus card keeps 200, the notes shrink to 300 x 2400 / 4160", 700,
            { { "F", 50, 200, true, 200, -10 }, { "A", 100, 300, false, shrunk, 240 - 100 },
                { "B", 150, 300, false, shrunk, 263 } } }, // floor(240 + 173.08 - 150)
        { "cards that fit keep their heights and are pushed below each other", 1000,
            { { "A", 100, 200, false, 200, -10 }, { "B", 150, 200, false, 200, 140 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        setHeight(c.H);
        QList<NoteLineEntry> entries;
        // The host outlives the cases, so a focus key left over from the one before could give a
        // card the wrong share of the height.
        host->focusId.clear();
        for (const Placed &p : c.cards) {
            entries << entry(sized(p.key, p.height), p.pos);
            if (p.focus)
                host->focusId = p.key;
        }
        line->UpdateNoteline(entries, false);
        for (const Placed &p : c.cards)
            ASSERT_EQ(card(p.key)->originHeight(), p.height);
        line->reLayoutAllFootviews();
        for (const Placed &p : c.cards) {
            SCOPED_TRACE(p.key);
            EXPECT_NEAR(card(p.key)->maxHeight(), p.budget, 1e-3);
            EXPECT_EQ(card(p.key)->frameYOff(), p.yOff);
        }
        // The cases use the key A again with other heights. Clearing the column makes the next
        // case build its cards anew and not keep one sized for this case.
        line->UpdateNoteline({}, false);
    }
}

TEST_F(NoteLineTest, TheUntitledFocusCardShowsAndLiesAboveTheOthers)
{
    host->focusId = "F";
    line->UpdateNoteline({ entry(note("A"), 100), entry(note("F", ""), 110), entry(note("B"), 120) }, false);
    EXPECT_TRUE(card("F")->focus());
    EXPECT_FALSE(card("A")->focus());
    EXPECT_FALSE(card("F")->isHidden()) << "an untitled note without comments shows as the focus card";
    // Later subviews are drawn over earlier ones, so the last place means on top. By anchor F sits
    // between A and B, which shows that stacking and numbering follow different orders.
    EXPECT_EQ(line->notelineView()->subviews().last().get(), card("F")) << "the focus card lies on top";
    EXPECT_EQ(card("F")->number(), 2) << "numbered in anchor order all the same";
}

TEST_F(NoteLineTest, ACardPushedFarFromItsAnchorLosesItsContentAndTheNumbersStayConsecutive)
{
    // A alone near the top; B, C, D share an anchor near the bottom. 1200 points shrink to 900
    // (225 each); the backward pass pulls D to 725, C to 500, B to 275 (705 above its anchor).
    line->UpdateNoteline({ entry(sized("A", 300, at(1)), 100), entry(sized("B", 300, at(2)), 980),
                             entry(sized("C", 300, at(3)), 980), entry(sized("D", 300, at(4)), 980) },
        false);
    for (const char *key : { "A", "B", "C", "D" })
        ASSERT_EQ(card(key)->originHeight(), 300);
    // C, 480 points from the anchor, keeps its content while B at 705 loses it, so the limit lies
    // between the two. Numbering skips B and goes on with A = 1, C = 2, D = 3.
    EXPECT_FALSE(card("B")->hasResource()) << "705 points above its anchor";
    EXPECT_EQ(card("A")->number(), 1);
    EXPECT_EQ(card("C")->number(), 2) << "B takes no number";
    EXPECT_EQ(card("D")->number(), 3);
    EXPECT_EQ(card("C")->frameYOff(), -480);
    EXPECT_TRUE(card("C")->hasResource());

    // Back in range, the card fills its content again.
    const auto b = card("B")->bookNote();
    line->UpdateNoteline({ entry(b, 300) }, false);
    ASSERT_NE(card("B"), nullptr);
    EXPECT_TRUE(card("B")->hasResource());
    EXPECT_EQ(card("B")->number(), 1);
}

TEST_F(NoteLineTest, HideRulesFollowLinksTitlesCommentsFocusAndForumMode)
{
    auto linkOnly = note("U", "");
    linkOnly->setMindlinks("CHILD");
    auto commented = note("C", "");
    commented->setNotes({ QVariantMap { { "type", "TextNote" }, { "text", "a comment" } } });
    // The same entries go through the cases with no clearing between them, so hiding has to be
    // worked out again on each update: U shows, hides and shows again, and E, hidden twice,
    // appears in forum mode. T has a title and C a comment, so both show throughout.
    const QList<NoteLineEntry> entries { linkEntry("L", 100), entry(linkOnly, 200), entry(note("E", ""), 300),
        entry(note("F", ""), 400), entry(note("T"), 500), entry(commented, 600) };
    host->focusId = "F";
    struct Case
    {
        const char *why;
        bool hideLinks, forum;
        QStringList hidden;
    };
    const Case cases[] = {
        { "links shown: only the untitled note with nothing to show hides", false, false, { "E" } },
        { "links hidden: link cards and untitled link-only notes hide, not the focus card", true, false,
            { "E", "L", "U" } },
        { "forum mode shows every note card; link cards still follow the setting", true, true, { "L" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        defaults().setBool(c.hideLinks, NoteLineViewController::kHideLinksKey);
        host->forum = c.forum;
        line->UpdateNoteline(entries, false);
        QStringList hidden;
        for (auto it = line->footnoteViewLst().cbegin(); it != line->footnoteViewLst().cend(); ++it) {
            if (it->footView->isHidden())
                hidden << it.key();
        }
        hidden.sort();
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_TRUE(card("F")->focus());
    }
}

TEST_F(NoteLineTest, BadgesStayHiddenWhileThePageMovesAndOpenOnlyInNoteMode)
{
    line->UpdateNoteline({ entry(note("N1"), 100) }, false);
    ASSERT_TRUE(card("N1")->badgesShown());
    auto &center = fnd::NotificationCenter::defaultCenter();

    // Closing sets a lock besides hiding the badges at hand, and the lock also reaches cards made
    // later, as N2 shows. Opening outside note mode leaves it set; the same post in note mode
    // clears it and shows the badges of both cards.
    center.post(notif::kCloseAllFootBadge);
    EXPECT_FALSE(card("N1")->badgesShown());
    EXPECT_TRUE(line->badgeLock());
    line->UpdateNoteline({ entry(card("N1")->bookNote(), 100), entry(note("N2"), 400) }, false);
    EXPECT_FALSE(card("N2")->badgesShown()) << "a card numbered while the page moves keeps its badges hidden";

    host->notemode = 0;
    center.post(notif::kOpenAllFootBadge);
    EXPECT_FALSE(card("N1")->badgesShown()) << "outside note mode the badges stay hidden";
    EXPECT_TRUE(line->badgeLock());

    host->notemode = 1;
    center.post(notif::kOpenAllFootBadge);
    EXPECT_TRUE(card("N1")->badgesShown());
    EXPECT_TRUE(card("N2")->badgesShown());
    EXPECT_FALSE(line->badgeLock());
}

TEST_F(NoteLineTest, InlineEditingHoldsTheCardsUntilItsNoteIsDeleted)
{
    const auto n1 = note("N1");
    line->UpdateNoteline({ entry(n1, 100), entry(note("N2"), 400) }, false);
    line->setEditingFootNoteView(card("N1")->sharedFromThis());
    EXPECT_EQ(line->footnoteViewLst().keys(), QStringList { "N1" }) << "only the edited card stays";

    // With no card being edited this empty list would drop everything. During editing the card
    // stays whatever the entries say, and it is put at y = 50, away from its anchor of 100.
    line->UpdateNoteline({}, false);
    EXPECT_EQ(line->footnoteViewLst().keys(), QStringList { "N1" }) << "updates only re-lay the editor";
    EXPECT_EQ(card("N1")->frame().y(), 50);

    // The card was made from this same note object, so the empty id is how the next update learns
    // of the deletion. It then ends the editing, and the empty list clears the column as usual.
    n1->setNoteid(QString()); // the note was deleted
    line->UpdateNoteline({}, false);
    EXPECT_EQ(line->editingFootNoteView(), nullptr);
    EXPECT_TRUE(line->footnoteViewLst().isEmpty());
}

TEST_F(NoteLineTest, VisibleNotesAndFindingACardByNote)
{
    const auto inside = note("IN"), below = note("BELOW");
    struct Case
    {
        const char *why;
        QList<NoteLineEntry> entries;
        bool visible;
    };
    const Case cases[] = {
        { "a note card inside the reader's view", { entry(inside, 500) }, true },
        { "a link card alone does not count", { linkEntry("L", 500) }, false },
        { "a note anchored below the reader's view", { entry(below, 1200) }, false },
        { "nothing at all", {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        line->UpdateNoteline(c.entries, false);
        EXPECT_EQ(line->hasVisibleNotes(), c.visible);
    }
    line->UpdateNoteline({ entry(inside, 500), linkEntry("L", 600) }, false);
    EXPECT_EQ(line->findFootNoteView(*inside), card("IN"));
    EXPECT_EQ(line->findFootNoteView(*below), nullptr);
}
