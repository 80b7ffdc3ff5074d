/*
 * Supplies MuPDF with font files for a fixed list of font names. Install registers two callbacks
 * that both end in LoadMappedFont, which looks the name up, joins the folder with the mapped file
 * name and opens that file. The folder override is shared by the whole process, so a mutex guards
 * its reads and writes.
 */
#include "pdf/PdfFontLoader.h"

#include "pdf/MuCalls.h"

#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

// The number is the face index inside the file: simsun.ttc serves three names as faces 0, 1 and 2.
const PdfFontLoader::FontFile kFontFiles[] = {
    { "SimHei", "simhei.ttf", 0 },
    { "FangSong_GB2312", "simfang.ttf", 0 },
    { "KaiTi_GB2312", "simkai.ttf", 0 },
    { "Microsoft YaHei", "msyh.ttf", 0 },
    { "Microsoft YaHei Bold", "msyhbd.ttf", 0 },
    { "YouYuan", "SIMYOU.ttf", 0 },
    { "SimSun", "simsun.ttc", 0 },
    { "NSimSun", "simsun.ttc", 1 },
    { "SimSun-PUA", "simsun.ttc", 2 },
};

std::mutex g_folderMutex;
std::string g_folder; // empty: the user's Documents folder

// Answers a copy, so the lock is already released when the font file is opened.
std::string fontFolder()
{
    std::lock_guard<std::mutex> guard(g_folderMutex);
    if (g_folder.empty()) {
        const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        if (!dirs.isEmpty())
            return dirs.first().toStdString();
    }
    return g_folder;
}

// The style arguments are ignored: a bold request for SimHei gets the same file as a regular one.
fz_font *loadSystemFont(fz_context *ctx, const char *name, int, int, int)
{
    return PdfFontLoader::LoadMappedFont(ctx, name);
}

fz_font *loadSystemCjkFont(fz_context *ctx, const char *name, int, int)
{
    return PdfFontLoader::LoadMappedFont(ctx, name);
}

} // namespace

void PdfFontLoader::Install(fz_context *ctx)
{
    fz_install_load_system_font_funcs(ctx, loadSystemFont, loadSystemCjkFont, nullptr);
}

void PdfFontLoader::SetFontFolder(const char *folder)
{
    std::lock_guard<std::mutex> guard(g_folderMutex);
    g_folder = folder ? folder : "";
}

const PdfFontLoader::FontFile *PdfFontLoader::Lookup(const char *name)
{
    if (!name)
        return nullptr;
    // The whole name must match apart from case: "simsun" finds SimSun, "SimSun,Bold" finds
    // nothing.
    for (const FontFile &f : kFontFiles)
        if (strcasecmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

fz_font *PdfFontLoader::LoadMappedFont(fz_context *ctx, const char *name)
{
    const FontFile *entry = Lookup(name);
    if (!entry)
        return nullptr; // names outside the map never touch the Documents folder
    const std::string path = fontFolder() + "/" + entry->file;
    if (std::getenv("MULOG"))
        std::printf("pdf_load_windows_font: loading font from '%s'\n", path.c_str());
    return mu::newFontFromFile(ctx, entry->name, path.c_str(), entry->face);
}
