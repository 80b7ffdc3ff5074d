// PdfFontLoader: MuPDF's hook for fonts a document names but does not embed. Nine common Windows
// CJK font names map to font files the user may put into the Documents folder; everything else
// falls through to MuPDF's own substitutes.
// Thread contract: the hook runs inside MuPDF on whichever thread interprets a page.
#pragma once

struct fz_context;
struct fz_font;

class PdfFontLoader
{
public:
    // Installs the hook on the process context (clones share it).
    static void Install(fz_context *ctx);

    struct FontFile
    {
        const char *name;
        const char *file;
        int face;
    };
    // The map entry for a font name (ASCII letters folded), or null.
    static const FontFile *Lookup(const char *name);
    // Loads the mapped font from the Documents folder; null when unmapped or not loadable.
    static fz_font *LoadMappedFont(fz_context *ctx, const char *name);
    // The folder searched (tests point it elsewhere); empty means the user's Documents folder.
    static void SetFontFolder(const char *folder);
};
