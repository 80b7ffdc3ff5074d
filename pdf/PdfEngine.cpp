/*
 * Hands out loaded PDF engines and keeps one process-wide hook for load errors.
 */
#include "pdf/PdfEngine.h"

#include "pdf/CPdfEngine.h"

#include <atomic>

namespace {
std::atomic<PdfEngine::LoadErrorHook> g_loadErrorHook { nullptr };
}

void PdfEngine::SetLoadErrorHook(LoadErrorHook hook)
{
    g_loadErrorHook.store(hook);
}

// Defined here so that CPdfEngine can report without knowing who listens.
void PdfEngineReportLoadError(const char16_t *fileName)
{
    // The hook is read once into a local, so a concurrent reset to null cannot fall between the
    // test and the call.
    if (auto hook = g_loadErrorHook.load())
        hook(fileName);
}

PdfEngine *PdfEngine::CreateFromFile(const char16_t *path, PasswordUI *passwordUI)
{
    if (!path || !*path)
        return nullptr;
    auto *engine = new CPdfEngine();
    if (!engine->Load(path, passwordUI)) {
        delete engine;
        return nullptr;
    }
    return engine;
}
