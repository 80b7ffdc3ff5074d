// Vertical glyph forms from a GSUB table built in the test.
#include "pdf/VerticalGlyphMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A big-endian byte writer with offsets patched later.
struct Bytes
{
    // Its size is at all times the offset of the next byte to be written, which is how the table
    // starts below are taken.
    std::vector<unsigned char> b;
    // Appends a value, high byte first, and returns the offset where it stands, so that an offset
    // field can be written as 0 and filled in once its target's place is known.
    size_t u16(unsigned v)
    {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
        return b.size() - 2;
    }
    // Takes exactly four characters and leaves out the terminating zero.
    void tag(const char *t) { b.insert(b.end(), t, t + 4); }
    // Overwrites two bytes that are already there; it does not grow the buffer.
    void set(size_t at, unsigned v)
    {
        b[at] = static_cast<unsigned char>(v >> 8);
        b[at + 1] = static_cast<unsigned char>(v);
    }
};

// script "kana" (or another tag) with a default language system listing features 0 ("vert",
// lookup 0) and 1 ("vrt2", lookup 1, unless withVrt2 is false). Lookup 0 maps 10 -> 11 by delta;
// lookup 1 has a delta -5 subtable over the ranges 100..110 and 2..4, and a substitute-array
// subtable over the list 200, 201 giving 300 and 0.
std::vector<unsigned char> makeGsub(const char *script, bool withVrt2)
{
    Bytes g;
    g.u16(1);
    g.u16(0); // version 1.0
    // The variables of one declaration are initialised from left to right, so the three fields
    // land at 4, 6 and 8 and the header is 10 bytes long.
    const size_t scriptListAt = g.u16(0), featureListAt = g.u16(0), lookupListAt = g.u16(0);

    const size_t scriptList = g.b.size();
    g.set(scriptListAt, unsigned(scriptList));
    g.u16(1);
    g.tag(script);
    const size_t scriptOff = g.u16(0);
    const size_t scriptTable = g.b.size();
    // Offsets count from the start of the table that holds them, not from the start of the data.
    // This one is 8: a count of 2 bytes, a tag of 4 and the offset field of 2.
    g.set(scriptOff, unsigned(scriptTable - scriptList));
    const size_t defaultLangSys = g.u16(0);
    g.u16(0); // no other language systems
    g.set(defaultLangSys, unsigned(g.b.size() - scriptTable));
    g.u16(0);
    // The value for "no required feature"; the count and the indexes of the optional features
    // follow.
    g.u16(0xFFFF);
    g.u16(withVrt2 ? 2 : 1);
    g.u16(0);
    if (withVrt2)
        g.u16(1);

    const size_t featureList = g.b.size();
    g.set(featureListAt, unsigned(featureList));
    g.u16(withVrt2 ? 2 : 1);
    g.tag("vert");
    const size_t f0 = g.u16(0);
    size_t f1 = 0;
    if (withVrt2) {
        g.tag("vrt2");
        f1 = g.u16(0);
    }
    g.set(f0, unsigned(g.b.size() - featureList));
    // A feature table: no parameters, one lookup, and the index of that lookup.
    g.u16(0);
    g.u16(1);
    g.u16(0);
    if (withVrt2) {
        g.set(f1, unsigned(g.b.size() - featureList));
        g.u16(0);
        g.u16(1);
        g.u16(1);
    }

    const size_t lookupList = g.b.size();
    g.set(lookupListAt, unsigned(lookupList));
    // Both lookups are written even without vrt2; the second one then has no feature that refers
    // to it.
    g.u16(2);
    const size_t l0 = g.u16(0), l1 = g.u16(0);

    // lookup 0: one delta subtable, +1 over the list {10}
    size_t lookup = g.b.size();
    g.set(l0, unsigned(lookup - lookupList));
    // Type 1, single substitution, then the flags and the number of subtables.
    g.u16(1);
    g.u16(0);
    g.u16(1);
    size_t sub = g.u16(0);
    size_t subTable = g.b.size();
    g.set(sub, unsigned(subTable - lookup));
    // Format 1: an offset to the covered glyphs and one delta added to each of them.
    g.u16(1);
    size_t cov = g.u16(0);
    g.u16(1);
    g.set(cov, unsigned(g.b.size() - subTable));
    g.u16(1);
    g.u16(1);
    g.u16(10);

    // lookup 1: delta -5 over ranges, then substitutes over a list
    lookup = g.b.size();
    g.set(l1, unsigned(lookup - lookupList));
    g.u16(1);
    g.u16(0);
    g.u16(2);
    const size_t s0 = g.u16(0), s1 = g.u16(0);
    subTable = g.b.size();
    g.set(s0, unsigned(subTable - lookup));
    g.u16(1);
    cov = g.u16(0);
    // A negative delta in 16 bits: 65531. Adding it to 100 gives 65631, which is 95 modulo 65536.
    g.u16(0x10000 - 5);
    g.set(cov, unsigned(g.b.size() - subTable));
    // Coverage format 2 lists ranges as first glyph, last glyph and the coverage index of the
    // first.
    g.u16(2);
    g.u16(2);
    g.u16(100);
    g.u16(110);
    g.u16(0);
    g.u16(2);
    g.u16(4);
    // The range 100..110 holds 11 glyphs with the indexes 0 to 10, so this one goes on at 11.
    g.u16(11);
    subTable = g.b.size();
    g.set(s1, unsigned(subTable - lookup));
    // Format 2: the coverage index picks the substitute, so 200 with index 0 gives 300 and 201
    // with index 1 gives 0.
    g.u16(2);
    cov = g.u16(0);
    g.u16(2);
    g.u16(300);
    g.u16(0);
    g.set(cov, unsigned(g.b.size() - subTable));
    g.u16(1);
    g.u16(2);
    g.u16(200);
    g.u16(201);
    return g.b;
}

} // namespace

// Both features are present here, so glyph 10, which only the lookup of vert covers, must stay as
// it is, and the other results come from the two subtables of vrt2.
TEST(VerticalGlyphMap, SubstitutionsOfTheChosenFeature)
{
    VerticalGlyphMap map;
    const auto gsub = makeGsub("kana", true);
    map.Build(gsub.data(), gsub.size(), "Test");
    const struct
    {
        int in, out;
        const char *why;
    } cases[] = {
        { 100, 95, "negative delta" },
        { 110, 105, "end of a range" },
        { 2, 65533, "delta wraps modulo 65536 (second range 2..4)" },
        { 50, 50, "a glyph no subtable covers" },
        { 200, 300, "substitute array" },
        { 201, 201, "substitute 0 keeps the glyph" },
        { 10, 10, "vrt2 is used, not vert" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(map.Map(c.in), c.out);
    }
}

// Shows the conditions for a map: vert counts when vrt2 is missing, and without the kana script
// even a table with both features leaves the map empty.
TEST(VerticalGlyphMap, FallsBackToVertAndNeedsKana)
{
    VerticalGlyphMap vert;
    const auto onlyVert = makeGsub("kana", false);
    vert.Build(onlyVert.data(), onlyVert.size(), "Vert");
    EXPECT_EQ(vert.Map(10), 11) << "without vrt2 the vert feature applies";

    VerticalGlyphMap latin;
    const auto noKana = makeGsub("latn", true);
    latin.Build(noKana.data(), noKana.size(), "Latin");
    EXPECT_TRUE(latin.IsEmpty()) << "fonts without a kana script get no substitution";
    // An empty map answers the glyph it was asked for, so callers can use the result without
    // checking first.
    EXPECT_EQ(latin.Map(100), 100);

    VerticalGlyphMap none;
    none.Build(nullptr, 0, "None");
    EXPECT_TRUE(none.IsEmpty());
}

// Builds from ever longer beginnings of the table, starting with nothing. Steps of 7 give odd and
// even lengths, so cuts also fall between the two bytes of a value.
TEST(VerticalGlyphMap, TruncatedTablesReadOnlyWhatIsThere)
{
    const auto gsub = makeGsub("kana", true);
    for (size_t cut = 0; cut < gsub.size(); cut += 7) {
        SCOPED_TRACE(cut);
        VerticalGlyphMap map;
        map.Build(gsub.data(), cut, "Cut");
        const int mapped = map.Map(100);
        // Glyph 100 becomes 95 when enough of vrt2 is there and stays 100 otherwise; the lookup of
        // vert covers only glyph 10 and cannot lead to a third answer.
        EXPECT_TRUE(mapped == 100 || mapped == 95);
    }
}
