// A BaseEngine with page texts and character boxes given by the test, for the selection and
// search logic. Page boxes are 0, 0, 1000, 1000; transforms are the identity.
#pragma once

#include "pdf/BaseEngine.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class FakeTextEngine : public BaseEngine
{
public:
    // One page as the test describes it. Boxes may be left out, but there must not be more of them
    // than text units, because the array handed out is sized by the text.
    struct FakePage
    {
        std::u16string text;
        std::vector<IRect> boxes = {}; // one per unit; missing ones are made in a row
    };

    // Completes the boxes once, so that later calls only copy. Without given boxes, "ab\nc" gets x
    // = 0 and 12 for a and b, an empty box for the line break and x = 36 for c: the break still
    // uses up its 12 units of the row.
    explicit FakeTextEngine(std::vector<FakePage> pages)
        : m_pages(std::move(pages))
    {
        for (FakePage &p : m_pages) {
            int x = 0;
            while (p.boxes.size() < p.text.size()) {
                // The number of boxes so far is also the index of the next unit without one.
                const bool separator = p.text[p.boxes.size()] == u'\n';
                p.boxes.push_back(separator ? IRect {} : IRect { x, 500, 12, 12 });
                x += 12;
            }
        }
    }

    // Extractions per 1-based page number, which lets a test see whether the code under test
    // fetched a page's text again.
    std::map<int, int> extractCalls;

    BaseEngine *Clone() override { return nullptr; }
    const char16_t *FileName() const override { return u"fake.pdf"; }
    int PageCount() const override { return int(m_pages.size()); }
    int PageRotation(int) override { return 0; }
    DRect PageMediabox(int) override { return { 0, 0, 1000, 1000 }; }
    IRect PageContentBox(int, int) override { return {}; }
    RenderedBitmap *RenderBitmap(
        RenderImageCallback *, int, int, int, void *, float, const DRect *, int) override
    {
        return nullptr;
    }
    DPoint TransformPoint(int, double x, double y, int, float, bool) override { return { x, y }; }
    DRect TransformRect(int, const DRect &r, int, float, bool) override { return r; }
    unsigned char *GetFileData(size_t *) override { return nullptr; }
    // Hands out fresh copies that the caller releases with free(). The separator argument is
    // ignored: line breaks must already be in the page's text as '\n'. pageNo has to be from 1 to
    // PageCount(), since it indexes the pages directly.
    char16_t *ExtractPageText(int pageNo, const char16_t *, IRect **boxes, int) override
    {
        ++extractCalls[pageNo];
        const FakePage &p = m_pages[size_t(pageNo - 1)];
        // calloc() zeroes the extra unit, which serves as the terminator and gives an empty page a
        // valid empty string.
        auto *text = static_cast<char16_t *>(std::calloc(p.text.size() + 1, sizeof(char16_t)));
        if (!p.text.empty())
            std::memcpy(text, p.text.data(), p.text.size() * sizeof(char16_t));
        if (boxes) {
            *boxes = static_cast<IRect *>(std::calloc(p.text.size() + 1, sizeof(IRect)));
            if (!p.boxes.empty())
                std::memcpy(*boxes, p.boxes.data(), p.boxes.size() * sizeof(IRect));
        }
        return text;
    }
    bool IsImagePage(int) override { return false; }
    int PreferredLayout() override { return 0; }
    char16_t *GetProperty(const char *) override { return nullptr; }
    bool AllowsPrinting() override { return true; }
    bool AllowsCopying() override { return true; }
    bool LoadPage(int) override { return true; }
    bool IsPageLoaded(int) override { return true; }
    void FreePage(int) override { }
    PageElementList GetPageElements(int) override { return {}; }
    PageElement *GetElementAtPos(int, double, double) override { return nullptr; }

private:
    // Fixed after construction; page n is at index n - 1.
    std::vector<FakePage> m_pages;
};
