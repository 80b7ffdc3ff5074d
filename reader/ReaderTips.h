#pragma once
// The reader's first-use tips: three sheets of animated pictures with captions that teach how to
// highlight in a PDF, in an EPUB, and how a notebook is bound to the note service. A sheet waits
// for an idle moment (2 s without a touch, no render into a PDF file running), asking again every
// second; a sheet can also come at once. The window's root view controller presents the sheet; its
// Close button dismisses it. Each showing is counted by the coach-task manager.
// Thread contract: main thread only.
#include <QByteArray>

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

class ReaderTips
{
public:
    enum class Sheet { PdfHighlight, EpubHighlight, NoteService };

    // What the tips ask of the reader that shows them; each is set by the owner.
    struct Reader
    {
        // The view controller that presents the sheets (null: none, nothing is shown).
        std::function<ui::ViewController *()> presenter;
        // A render into a PDF file runs: sheets wait until it ends.
        std::function<bool()> drawsIntoPdf;
        // A sheet's dismissal finished (the sheet is off screen).
        std::function<void()> sheetClosed;
    };
    explicit ReaderTips(Reader reader);
    ~ReaderTips();
    ReaderTips(const ReaderTips &) = delete;
    ReaderTips &operator=(const ReaderTips &) = delete;

    // Shows `sheet` once the user has not touched the window for 2 s and no render into a PDF
    // runs, asking again every second until then.
    void showWhenIdle(Sheet sheet);
    // Shows `sheet` now.
    void show(Sheet sheet);
    // The three sheets by name: each waits for an idle moment (showWhenIdle); the PDF sheet's
    // showPDFHighlightCoachMark0 shows it at once.
    void showPDFHighlightCoachMark() { showWhenIdle(Sheet::PdfHighlight); }
    void showEPUBHighlightCoachMark() { showWhenIdle(Sheet::EpubHighlight); }
    void showEvernoteCoachMark() { showWhenIdle(Sheet::NoteService); }
    void showPDFHighlightCoachMark0() { show(Sheet::PdfHighlight); }
    // The sheets' Close: the presenter dismisses the sheet; sheetClosed follows once it is gone.
    void dismissModalViewController();
    // Stops every wait for an idle moment (the book closes).
    void cancelWaiting();

    // The coach-mark name a sheet is counted under ("showPDFHighlightCoachMark" ...).
    static QByteArray coachMarkName(Sheet sheet);

private:
    Reader m_reader;
    // Lives as long as the tips: a sheet's Close button outliving them does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
