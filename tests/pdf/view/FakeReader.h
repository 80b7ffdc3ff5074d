#pragma once
// The reader's side of a view handle for tests: a PdfViewCallbacks table whose bitmaps are counted
// heap objects, so tests see every bitmap made and given back, and on which thread.
// Thread contract: the counters are atomic; the callbacks run on any thread.

#include "pdf/view/PdfViewCallbacks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vltest {

struct FakeBitmap
{
    int width;
    int height;
};

struct FakeReader
{
    std::atomic<int> repaints { 0 };
    std::atomic<int> lastPage { 0 };
    std::atomic<int> pageChanges { 0 };
    std::atomic<int> canvasWidth { 0 };
    std::atomic<int> canvasHeight { 0 };
    std::atomic<int> bitmapsMade { 0 };
    std::atomic<int> bitmapsReleased { 0 };
    std::atomic<int> passwordAsks { 0 };
    std::string password; // answered by getPassword when not empty

    int liveBitmaps() const { return bitmapsMade - bitmapsReleased; }

    PdfViewCallbacks table()
    {
        PdfViewCallbacks t;
        t.userData = this;
        t.repaint = [](void *u) { ++static_cast<FakeReader *>(u)->repaints; };
        t.pageChanged = [](void *u, int page) {
            auto *r = static_cast<FakeReader *>(u);
            r->lastPage = page;
            ++r->pageChanges;
        };
        t.canvasSizeChanged = [](void *u, int w, int h) {
            auto *r = static_cast<FakeReader *>(u);
            r->canvasWidth = w;
            r->canvasHeight = h;
        };
        t.takeRenderedPixels = [](void *u, const unsigned char *, int w, int h, void *) -> void * {
            ++static_cast<FakeReader *>(u)->bitmapsMade;
            return new FakeBitmap { w, h };
        };
        t.releasePixels = [](void *u, void *bitmap) {
            if (!bitmap)
                return;
            ++static_cast<FakeReader *>(u)->bitmapsReleased;
            delete static_cast<FakeBitmap *>(bitmap);
        };
        t.drawBitmap = [](void *) { return true; };
        t.getPassword
            = [](const char16_t *, const unsigned char *, unsigned char *, bool *, void *u) -> char * {
            auto *r = static_cast<FakeReader *>(u);
            ++r->passwordAsks;
            if (r->password.empty())
                return nullptr;
            char *copy = static_cast<char *>(std::malloc(r->password.size() + 1));
            std::memcpy(copy, r->password.c_str(), r->password.size() + 1);
            return copy;
        };
        return t;
    }
};

} // namespace vltest
