#pragma once
// The notifications a reader observes and what each one does, in registration order: the set-up's
// rows (registered once, when the reader's view loads), then the three store rows, which go off and
// on together (the reader's stopobserver / startobserver). One table, so the registration and its
// test cannot drift apart.
//
// Each row hands its notification to the part that owns what it changes; rows that need the
// reader's own state (whether it is the active reader, its view, its open document) ask the reader
// through ObservingReader. Registrations are made under the reader's identity (`observer`), so the
// reader's own removal of everything it observes ends them too; the table ends those it made when
// it goes, and a row never runs after that.
// Thread contract: main thread only; every row runs on the posting thread.
#include <QString>

#include <vector>

class NoteCommands;
class NoteDrop;
class PageLayout;
class PdfAnnotationImport;
class PdfExportJob;
class PositionHistory;
class ReaderGestures;
class ReaderStoreRefresh;
class SelectionCommands;
namespace fnd {
class Notification;
}

// What the rows ask of the reader itself.
class ObservingReader
{
public:
    virtual ~ObservingReader() = default;
    // Whether this is the reader the workspace shows (several notifications concern only it).
    virtual bool isActiveReader() const = 0;
    // A keyboard came on screen or went.
    virtual void setKeyboardShowing(bool showing) = 0;
    // The system is short of memory.
    virtual void didReceiveMemoryWarning() = 0;
    // The application stops being the active one.
    virtual void resignActive() = 0;
    // A PDF file could not be read (its name as the engine had it).
    virtual void pdfLoadError(const QString &fileName) = 0;
    // RefreshCropBox {"cropRect"}: the crop tool chose a new crop of the displayed page.
    virtual void refreshCropBox(const fnd::Notification &notification) = 0;
};

class ReaderObserverTable
{
public:
    // The reader and the parts the rows reach; every one outlives the table.
    struct Targets
    {
        ObservingReader &reader;
        ReaderGestures &gestures;
        PdfAnnotationImport &annotationImport;
        SelectionCommands &commands;
        NoteDrop &noteDrop;
        NoteCommands &noteCommands;
        PositionHistory &positions;
        PageLayout &layout;
        PdfExportJob &pdfExport;
        ReaderStoreRefresh &storeRefresh;
    };
    using Handler = void (*)(Targets &, const fnd::Notification &);
    struct Row
    {
        QString notification;
        QString handler; // the handler's name
        Handler method;
    };
    // The set-up's rows and the store rows, each in registration order.
    static const std::vector<Row> &rows();
    static const std::vector<Row> &storeRows();

    ReaderObserverTable(const void *observer, const Targets &targets);
    ~ReaderObserverTable();
    ReaderObserverTable(const ReaderObserverTable &) = delete;
    ReaderObserverTable &operator=(const ReaderObserverTable &) = delete;

    // Registers the set-up's rows (once: a second call adds nothing).
    void startSetUpRows();
    // The store rows on (once, however often asked) and off.
    void startStoreRows();
    void stopStoreRows();

private:
    void registerRows(const std::vector<Row> &table, std::vector<quint64> &ids);
    static void removeRows(std::vector<quint64> &ids);

    const void *m_observer;
    Targets m_targets;
    std::vector<quint64> m_setUpIds;
    std::vector<quint64> m_storeIds;
};
