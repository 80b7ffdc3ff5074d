/*
 * Parses a font's OpenType GSUB bytes into a list of substitution subtables, then answers glyph
 * lookups from that list alone. Build walks script, language system, feature and lookup in turn,
 * each giving the offset where the next starts; readSubtable and readCoverage then fill one
 * Subtable at a time. These readers work on m_data and m_length, which Build sets before the first
 * read and clears at its end. Map needs a finished Build, but not the font bytes.
 */
#include "pdf/VerticalGlyphMap.h"

#include "base/portability/Log.h"

#include <cstring>

// Big-endian: bytes 01 02 give 0x0102. A read past the end gives 0, which callers take as a zero
// count, an absent offset or an unknown format, so their loops and branches end without a separate
// error path.
uint16_t VerticalGlyphMap::u16(size_t offset) const
{
    return has(offset, 2) ? uint16_t(m_data[offset] << 8 | m_data[offset + 1]) : 0;
}

uint32_t VerticalGlyphMap::u32(size_t offset) const
{
    return uint32_t(u16(offset)) << 16 | u16(offset + 2);
}

bool VerticalGlyphMap::readCoverage(size_t offset, Subtable *out) const
{
    const uint16_t format = u16(offset);
    const uint16_t count = u16(offset + 2);
    if (format == 1) {
        if (!has(offset + 4, size_t(count) * 2))
            return false;
        for (uint16_t i = 0; i < count; ++i)
            out->glyphs.push_back(u16(offset + 4 + size_t(i) * 2));
        return true;
    }
    if (format == 2) {
        if (!has(offset + 4, size_t(count) * 6))
            return false;
        for (uint16_t i = 0; i < count; ++i) {
            // Each range record takes six bytes. The third number is not read, because Map derives
            // the coverage index by adding up range lengths.
            const size_t rec = offset + 4 + size_t(i) * 6;
            out->ranges.push_back({ u16(rec), u16(rec + 2) });
        }
        return true;
    }
    LogPrintf("scan_Coverage: unknown CoverageFormat (%d).", format);
    return false;
}

// On false, out may already be partly filled, so the caller has to discard it, as Build does.
bool VerticalGlyphMap::readSubtable(size_t offset, Subtable *out) const
{
    const uint16_t format = u16(offset);
    if (format == 1) {
        out->hasDelta = true;
        // The cast makes the delta signed: 0xFFFF becomes -1.
        out->delta = int16_t(u16(offset + 4));
    } else if (format == 2) {
        const uint16_t count = u16(offset + 4);
        if (!has(offset + 6, size_t(count) * 2))
            return false;
        for (uint16_t i = 0; i < count; ++i)
            out->substitutes.push_back(u16(offset + 6 + size_t(i) * 2));
    } else {
        LogPrintf("scan_SubTable: unknown SubstFormat (%d).", format);
        return false;
    }
    // The coverage offset counts from the start of this subtable, not of the whole table.
    return readCoverage(offset + u16(offset + 2), out);
}

void VerticalGlyphMap::Build(const unsigned char *gsub, size_t length, const char *fontName)
{
    // Cleared before the length check, so building again without a usable table leaves an empty
    // map, not the previous font's glyphs.
    m_subtables.clear();
    const char *name = fontName ? fontName : "";
    if (!gsub || length < 10) {
        LogPrintf("%s has no GSUB table.\n", name);
        return;
    }
    m_data = gsub;
    m_length = length;
    const uint32_t version = u32(0);
    if (version != 0x00010000)
        LogPrintf("GSUB Version (=%.1f) is not 1.0\n", version / 65536.0);
    const size_t scriptList = u16(4), featureList = u16(6), lookupList = u16(8);

    // The "kana" script, its default language system, else "JAN ".
    size_t langSys = 0;
    const uint16_t scripts = u16(scriptList);
    for (uint16_t i = 0; i < scripts && !langSys; ++i) {
        const size_t rec = scriptList + 2 + size_t(i) * 6;
        if (!has(rec, 6) || std::memcmp(gsub + rec, "kana", 4) != 0)
            continue;
        const size_t script = scriptList + u16(rec + 4);
        // Zero means "not found" for langSys, so a default language system also keeps the loop
        // below from running.
        if (u16(script))
            langSys = script + u16(script);
        for (uint16_t k = 0, n = u16(script + 2); k < n && !langSys; ++k) {
            const size_t lrec = script + 4 + size_t(k) * 6;
            if (has(lrec, 6) && std::memcmp(gsub + lrec, "JAN ", 4) == 0)
                langSys = script + u16(lrec + 4);
        }
    }

    // Among the features the language system lists, "vrt2" wins over "vert".
    size_t feature = 0;
    bool haveVrt2 = false;
    if (langSys) {
        const uint16_t count = u16(langSys + 4);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t index = u16(langSys + 6 + size_t(i) * 2);
            const size_t rec = featureList + 2 + size_t(index) * 6;
            if (index >= u16(featureList) || !has(rec, 6))
                continue;
            // A vrt2 replaces a vert seen earlier, and haveVrt2 stops a later vert from replacing
            // it.
            if (std::memcmp(gsub + rec, "vrt2", 4) == 0) {
                feature = featureList + u16(rec + 4);
                haveVrt2 = true;
            } else if (!haveVrt2 && std::memcmp(gsub + rec, "vert", 4) == 0) {
                feature = featureList + u16(rec + 4);
            }
        }
    }

    // The first lookup the feature lists.
    if (feature && u16(feature + 2) > 0) {
        const uint16_t lookupIndex = u16(feature + 4);
        if (lookupIndex < u16(lookupList)) {
            const size_t lookup = lookupList + u16(lookupList + 2 + size_t(lookupIndex) * 2);
            const uint16_t expected = u16(lookup + 4);
            int read = 0;
            for (uint16_t i = 0; i < expected; ++i) {
                Subtable sub;
                // An unreadable subtable is dropped and the others stay in table order, which
                // matters because Map stops at the first one covering the glyph.
                if (readSubtable(lookup + u16(lookup + 6 + size_t(i) * 2), &sub)) {
                    m_subtables.push_back(std::move(sub));
                    ++read;
                }
            }
            if (read != expected)
                LogPrintf("scan_Lookup: SubTableCount (=%d) is not expected (=%d).\n", read, expected);
        }
    }
    if (m_subtables.empty())
        LogPrintf("%s has no vrt2/vert feature.\n", name);
    // The bytes belong to the caller; the subtables hold copies of what Map needs.
    m_data = nullptr;
    m_length = 0;
}

int VerticalGlyphMap::Map(int glyph) const
{
    for (const Subtable &sub : m_subtables) {
        int index = -1;
        if (!sub.ranges.empty()) {
            int before = 0;
            for (const Range &r : sub.ranges) {
                if (glyph >= r.first && glyph <= r.last) {
                    // With ranges 10-12 and 20-25, glyph 21 has 3 glyphs before its range, so its
                    // index is 3 + 21 - 20 = 4.
                    index = before + glyph - r.first;
                    break;
                }
                before += r.last - r.first + 1;
            }
        } else {
            for (size_t i = 0; i < sub.glyphs.size(); ++i) {
                if (sub.glyphs[i] == glyph) {
                    index = int(i);
                    break;
                }
            }
        }
        if (index < 0)
            continue;
        if (!sub.substitutes.empty()) {
            // An index past the array counts as substitute 0, and 0 keeps the original glyph;
            // later subtables are not tried.
            const int substitute
                = size_t(index) < sub.substitutes.size() ? sub.substitutes[size_t(index)] : 0;
            return substitute != 0 ? substitute : glyph;
        }
        if (sub.hasDelta) {
            // The sum wraps at 16 bits: glyph 5 with delta -10 gives 65531.
            const int mapped = (glyph + sub.delta) & 0xFFFF;
            return mapped != 0 ? mapped : glyph;
        }
        return glyph;
    }
    return glyph;
}
