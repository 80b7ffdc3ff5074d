#include "reader/ActiveReader.h"

#include "reader/BookViewController.h"

#include <atomic>

namespace {

// Main thread only. The raw pointer is the reader's identity, still comparable while it is
// being destroyed (when the weak pointer has already expired).
std::weak_ptr<BookViewController> &activeReader()
{
    static std::weak_ptr<BookViewController> reader;
    return reader;
}
const BookViewController *s_identity = nullptr;

std::atomic<PdfModel *> s_handle { nullptr };

} // namespace

std::shared_ptr<BookViewController> ActiveReader::reader()
{
    return activeReader().lock();
}

void ActiveReader::setReader(const std::shared_ptr<BookViewController> &reader)
{
    activeReader() = reader;
    s_identity = reader.get();
    s_handle.store(reader ? reader->pdfHandle() : nullptr, std::memory_order_release);
}

void ActiveReader::readerHandleChanged(const BookViewController *reader)
{
    if (reader && reader == s_identity)
        s_handle.store(reader->pdfHandle(), std::memory_order_release);
}

void ActiveReader::readerGone(const BookViewController *reader)
{
    if (!reader || reader != s_identity)
        return;
    s_identity = nullptr;
    activeReader().reset();
    s_handle.store(nullptr, std::memory_order_release);
}

PdfModel *ActiveReader::pdfHandle()
{
    return s_handle.load(std::memory_order_acquire);
}
