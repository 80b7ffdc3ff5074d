#pragma once
// Hands a finished notebook export to the user on the main thread: stops the wait display, shows
// the save panel (the file's type, its name without the extension, starting in the Downloads
// folder) and, when the user confirms, puts a complete copy at the chosen place (SafeReplace:
// an old file or ".oo3" folder there is replaced only once the copy is complete) and shows it in
// the file manager. Cancelling writes nothing. Once the panel has closed the working folder goes.
// A failed export stops the wait display and, when it has a message, tells the user in an alert
// over the key window.
// Thread contract: main thread.
#include <QString>

class ExportHandOver
{
public:
    struct Offer
    {
        QString path; // the file or folder to offer
        QString fileType; // "docx", "oo3", "mmap", "apkg"; empty for a folder of files
        QString workFolder; // removed once the panel has closed
        const void *sender = nullptr; // the export, object of "StopWaitHUD"
        QString fileName; // the proposed name; empty: the offered file's name without extension
    };
    static void offer(const Offer &offer);
    static void failed(const void *sender, const QString &message = {});
};
