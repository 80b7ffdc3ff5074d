#pragma once
// The engine callback table of one document a reader opens, and the registration that lets the
// engine's calls find that reader again. The table's userData is a registration number, never a
// pointer to the reader: a repaint from the render thread may arrive after the reader closed the
// document, or after the reader is gone. Such a call is handed to the main thread and looked up
// there; a number no longer registered drops it.
//
// Thread contract: made, used and destroyed on the main thread. The repaint entry of the table is
// called on the render thread and only posts; the others run on the main thread, which drives the
// handle (the password request during PdfViewOpen, page changes while the handle scrolls).
#include "pdf/view/PdfViewCallbacks.h"

#include <QByteArray>
#include <QString>

#include <functional>

class PdfOpenCallbacks
{
public:
    struct Handlers
    {
        // On the main thread, some time after the engine asked (never while the registration is
        // gone).
        std::function<void()> repaint;
        // The engine's current page changed (1-based).
        std::function<void(int page)> pageChanged;
        // The password for a file, asked during the open; an empty answer gives no password.
        std::function<QByteArray(const QString &fileName)> password;
    };

    explicit PdfOpenCallbacks(Handlers handlers);
    ~PdfOpenCallbacks();
    PdfOpenCallbacks(const PdfOpenCallbacks &) = delete;
    PdfOpenCallbacks &operator=(const PdfOpenCallbacks &) = delete;

    // The table handed to PdfViewOpen; valid while this object lives. Pictures are PageBitmaps:
    // the engine's pixels are copied into a new one and released by deleting it.
    const PdfViewCallbacks *table() const { return &m_table; }

private:
    static PdfOpenCallbacks *lookUp(void *userData);
    static void repaintEntry(void *userData);
    static void pageChangedEntry(void *userData, int page);
    static char *passwordEntry(const char16_t *fileName, const unsigned char *fileDigest,
        unsigned char *decryptionKey, bool *saveKey, void *userData);

    Handlers m_handlers;
    PdfViewCallbacks m_table;
    quintptr m_number = 0;
};
