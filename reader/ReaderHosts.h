#pragma once
// The answers a reader needs from outside its folder, one interface per concern, set on each
// reader by its owner (the reader pane, which the application gives them) and never looked up
// globally. The pointers are weak: the owner keeps the hosts alive longer than its readers.
// A reader without one of them answers as beside a workspace without that part (each call site
// says what that means); the reader logs the concerns it was given no host for when they are set,
// so a missing install is seen. The coaching counters and whether a note may be edited are
// workspace-wide questions with an installer of their own (base/views CoachingCounters,
// NoteEditability).
// Thread contract: main thread only.
#include <QStringList>

class NotebookExportPages;
class ReaderAudio;
class ReaderCloud;
class ReaderLanguage;
class ReaderLibrary;
class ReaderNoteLineLink;
class ReaderNotebookPane;
class ReaderPopoverEditor;
class ReaderSpeech;
class ReaderWorkspace;

struct ReaderHosts
{
    ReaderWorkspace *workspace = nullptr;
    ReaderNoteLineLink *noteLine = nullptr;
    ReaderNotebookPane *notebookPane = nullptr;
    ReaderAudio *audio = nullptr;
    ReaderSpeech *speech = nullptr;
    ReaderPopoverEditor *popoverEditor = nullptr;
    ReaderCloud *cloud = nullptr;
    ReaderLanguage *language = nullptr;
    NotebookExportPages *notebookPages = nullptr;
    ReaderLibrary *library = nullptr;

    // The names of the concerns without a host, in member order (empty: every one is answered).
    QStringList missing() const
    {
        QStringList names;
        const auto check = [&names](const void *host, const char *name) {
            if (!host)
                names << QLatin1String(name);
        };
        check(workspace, "workspace");
        check(noteLine, "note line");
        check(notebookPane, "notebook pane");
        check(audio, "audio");
        check(speech, "speech");
        check(popoverEditor, "popover editor");
        check(cloud, "cloud");
        check(language, "language");
        check(notebookPages, "notebook export pages");
        check(library, "library");
        return names;
    }
};
