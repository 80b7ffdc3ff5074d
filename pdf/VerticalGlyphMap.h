// VerticalGlyphMap: the vertical glyph forms of a font, read from its OpenType GSUB table: the
// "vrt2" feature (else "vert") of the "kana" script's default (else "JAN ") language system,
// first lookup only, single substitutions (delta or substitute array) over list or range
// coverage. Glyphs no subtable covers map to themselves.
// Every offset and count is bounds-checked: a damaged table yields fewer (or no) substitutions.
//
// MuPDF 1.21 offers no public hook in its glyph path for substituting glyph ids of vertical text,
// so nothing inside MuPDF calls Map yet; the map is built and tested on its own.
// Thread contract: Build once, then Map from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class VerticalGlyphMap
{
public:
    // Reads a GSUB table; fontName only names the font in log lines.
    void Build(const unsigned char *gsub, size_t length, const char *fontName);
    int Map(int glyph) const;
    bool IsEmpty() const { return m_subtables.empty(); }

private:
    struct Range
    {
        uint16_t first;
        uint16_t last;
    };
    struct Subtable
    {
        std::vector<uint16_t> glyphs; // list coverage
        std::vector<Range> ranges; // range coverage
        bool hasDelta = false;
        int16_t delta = 0;
        std::vector<uint16_t> substitutes;
    };

    bool readSubtable(size_t offset, Subtable *out) const;
    bool readCoverage(size_t offset, Subtable *out) const;
    uint16_t u16(size_t offset) const;
    uint32_t u32(size_t offset) const;
    bool has(size_t offset, size_t bytes) const
    {
        return offset + bytes <= m_length && offset + bytes >= offset;
    }

    const unsigned char *m_data = nullptr; // only during Build
    size_t m_length = 0;
    std::vector<Subtable> m_subtables;
};
