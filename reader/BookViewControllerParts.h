#pragma once
// The parts a reader owns and the adapters through which each asks the reader what it needs. Only
// the reader's own sources (BookViewController*.cpp) include this header: each defines the adapter
// and the factory of its concern; BookViewController.cpp makes and destroys the whole.
// Thread contract: main thread only.
#include "reader/BookViewController.h"

class BookContentsHost;
class EPubWebViewDelegate;
class EpubOpening;
class EpubPages;
class ObservingReader;
class PageMotionCues;
class ReaderDrawingHost;
class ReaderMenuHost;
class ReaderObserverTable;
class ReadingPlaceTimer;

struct BookViewController::Parts
{
    explicit Parts(BookViewController &owner);
    ~Parts();
    // Makes the parts in member order (later ones take references to earlier ones); the reader
    // holds this struct before the first is made, so an adapter asked early finds the parts made
    // so far. Destruction runs in reverse: the opening goes first, the open book last.
    void build();

    BookViewController &reader;

    std::unique_ptr<OpenBook> book;
    std::unique_ptr<ReaderDocument> document;
    std::unique_ptr<ReadingPosition> position;
    std::unique_ptr<ReadingPlaceTimer> placeTimer;
    std::unique_ptr<fnd::OperationQueue> queue;
    std::unique_ptr<FocusNote> focus;
    std::unique_ptr<BookSearch> search;
    // Shared: drawing controllers hold it weakly, so none drives a reader that has gone.
    std::shared_ptr<ReaderDrawingHost> drawingHost;
    std::unique_ptr<DrawingEditor> drawingEditor;
    std::unique_ptr<PageSlider> slider;
    std::unique_ptr<PageLayout> layout;
    std::unique_ptr<NoteLineRefresh> noteLineRefresh;
    std::unique_ptr<PageScroller> scroller;
    std::unique_ptr<PositionHistory> positions;
    // The notifications the reader observes, one row each (ReaderObserverTable: loadView registers
    // the set-up's rows, startobserver and stopobserver the store rows); made after every part the
    // rows reach.
    std::unique_ptr<ObservingReader> observingReader;
    std::unique_ptr<ReaderObserverTable> observers;
    std::unique_ptr<PageMotionCues> motionCues;
    std::unique_ptr<PageContainerObserver> pageObserver;
    SelectionModel selection;
    std::unique_ptr<PageSelection> pageSelection;
    std::unique_ptr<SelectionGestures> selectionGestures;
    std::unique_ptr<ReaderGestures> gestures;
    std::unique_ptr<HighlightMaker> highlightMaker;
    // The menus' host is made before the menus and goes after them.
    std::unique_ptr<ReaderMenuHost> menuHost;
    std::shared_ptr<ReaderMenus> menus;
    // Made after the menus, which they hold.
    std::unique_ptr<NoteCommands> noteCommands;
    // Shared: its popover's dismiss handler holds it weakly.
    std::shared_ptr<DictionaryLookUp> dictionary;
    std::unique_ptr<ReaderStoreRefresh> storeRefresh;
    std::unique_ptr<ReaderTips> tips;
    std::unique_ptr<PdfAnnotationImport> annotationImport;
    std::shared_ptr<SelectionCommands> commands;
    std::unique_ptr<BookContentsHost> contentsHost;
    // Shared: its cells hold it weakly for their fold buttons.
    std::shared_ptr<BookContents> contents;
    std::unique_ptr<PdfExportJob> pdfExport;
    std::unique_ptr<PageBookmarks> bookmarks;
    std::unique_ptr<NoteDrop> noteDrop;
    std::unique_ptr<ReaderLasso> lasso;
    // An open EPUB: the reader as its pages' observer (goes last of the three), its containers,
    // and its opening with the page counting.
    std::unique_ptr<EPubWebViewDelegate> epubObserver;
    std::unique_ptr<EpubPages> epubPages;
    std::unique_ptr<EpubOpening> epubOpening;
    // Holds the document, position, layout, slider, contents, annotation import, position history
    // and queue.
    std::unique_ptr<BookOpening> opening;

    // What each part asks of the reader, and the factory that wires it (the concern's source).
    class ObserverReader; // BookViewController.cpp
    class FocusReader; // BookViewControllerFocus.cpp
    class EditorReader;
    class LayoutPages; // BookViewControllerLayout.cpp
    class PositionReader; // BookViewControllerHistory.cpp
    class MotionCuesReader; // BookViewControllerScroll.cpp
    class PageObserverReader;
    class PageSelectionReader; // BookViewControllerTextSelection.cpp
    class SelectionReader; // BookViewControllerSelectionDrag.cpp
    class GesturesReader; // BookViewControllerGestures.cpp
    class HighlightReader; // BookViewControllerHighlight.cpp
    class MenuHost; // BookViewControllerMenu.cpp
    class NoteCommandsReader; // BookViewControllerNoteMenu.cpp
    class StoreRefreshReader; // BookViewControllerRefresh.cpp
    class AnnotationReader; // BookViewControllerAnnots.cpp
    class CommandsReader; // BookViewControllerActions.cpp
    class ContentsReader; // BookViewControllerContents.cpp
    class ExportReader; // BookViewControllerPdfExport.cpp
    class BookmarkReader; // BookViewControllerBookmarks.cpp
    class DropTarget; // BookViewControllerDrop.cpp
    class LassoReader; // BookViewControllerLasso.cpp
    class OpeningReader; // BookViewControllerOpen.cpp
    class EpubObserver; // BookViewControllerEpub.cpp
    class EpubPagesReader;
    class EpubOpeningReader;
    std::unique_ptr<FocusNote> makeFocus();
    std::unique_ptr<DrawingEditor> makeDrawingEditor();
    std::unique_ptr<PageLayout> makePageLayout();
    std::unique_ptr<NoteLineRefresh> makeNoteLineRefresh();
    std::unique_ptr<PositionHistory> makePositionHistory();
    std::unique_ptr<PageMotionCues> makeMotionCues();
    std::unique_ptr<PageContainerObserver> makePageObserver();
    std::unique_ptr<PageSelection> makePageSelection();
    std::unique_ptr<SelectionGestures> makeSelectionGestures();
    std::unique_ptr<ReaderGestures> makeGestures();
    std::unique_ptr<HighlightMaker> makeHighlightMaker();
    std::unique_ptr<ReaderMenuHost> makeMenuHost();
    std::unique_ptr<NoteCommands> makeNoteCommands();
    std::unique_ptr<ReaderStoreRefresh> makeStoreRefresh();
    std::unique_ptr<ReaderTips> makeTips();
    std::unique_ptr<PdfAnnotationImport> makeAnnotationImport();
    std::shared_ptr<SelectionCommands> makeCommands();
    std::shared_ptr<BookContents> makeContents();
    std::unique_ptr<PdfExportJob> makePdfExport();
    std::unique_ptr<PageBookmarks> makeBookmarks();
    std::unique_ptr<NoteDrop> makeNoteDrop();
    std::unique_ptr<ReaderLasso> makeLasso();
    std::unique_ptr<BookOpening> makeOpening();
    void makeEpubParts();
};
