#pragma once
// Names of the notifications on the default centre that the model posts, and of those shared
// by panes that cannot include each other (the reader, the note line, the notebook pane). A name
// lives in the header of the lowest folder that every folder posting or observing it may
// include; call sites never spell a name out.
#include <QString>

namespace notif {

// Book or review data changed for the sync engines (the book grid's titles and tags, a burst of
// review changes on the study board): the iCloud engine saves and starts a pass.
inline const QString kBookMetaDirty = QStringLiteral("BookMetaDirty");

// {"noteid", "topicid"}: the note line and the study workspace make that note the active one.
inline const QString kActiveDigestNote = QStringLiteral("ActiveDigestNote");
// A book search (PDF or EPUB) starts (no user info) and finds one hit or page picture (its
// record); the reader pane lists them.
inline const QString kAppendSearchResult = QStringLiteral("AppendSearchResult");
inline const QString kInitSearchResult = QStringLiteral("InitSearchResult");
// A NoteColorRequest: the note line's colour picker opens for the notes.
inline const QString kChangeNoteColor = QStringLiteral("ChangeNoteColor");
// {"linkKey"}: the note line opens the popup of that link card; CancelPopupLink closes it.
inline const QString kPopupLink = QStringLiteral("PopupLink");
inline const QString kCancelPopupLink = QStringLiteral("CancelPopupLink");
// {"note", "sender": the rectangle the share menu points at, in the root view}.
inline const QString kShareNote = QStringLiteral("ShareNote");
// {"point"} in the window: the root starts dragging the pasteboard's content there.
inline const QString kCreateDraggingAtPoint = QStringLiteral("CreateDraggingAtPoint");
inline const QString kCloseAllFootBadge = QStringLiteral("CloseAllFootBadge");
inline const QString kCreateNoteFromPDF = QStringLiteral("CreateNoteFromPDF");
inline const QString kDeleteTopicFromEvernote = QStringLiteral("DeleteTopicFromEvernote");
inline const QString kDragToNote = QStringLiteral("DragToNote");
// A NoteTagRequest: the hashtag editor of a note opens where it points.
inline const QString kEditTagOfNote = QStringLiteral("EditTagOfNote");
inline const QString kEscapeCommand = QStringLiteral("EscapeCommand");
inline const QString kFocusNoteInDigestView = QStringLiteral("FocusNoteInDigestView");
inline const QString kGoMindMap = QStringLiteral("GoMindMap");
inline const QString kNoteEditCommand = QStringLiteral("NoteEditCommand");
// {"html", "respath"}: the rich viewer shows the HTML (a comment, a book's picture) with its
// pictures resolved in the folder.
inline const QString kOpenRichView = QStringLiteral("OpenRichView");
inline const QString kOpenAllFootBadge = QStringLiteral("OpenAllFootBadge");
// {"noteid"}: open the linked note in its book.
inline const QString kOpenLinkWithNote = QStringLiteral("openLinkWithNote");
inline const QString kPopupEditNote = QStringLiteral("PopupEditNote");
inline const QString kRefreshAfterDBChange = QStringLiteral("RefreshAfterDBChange");
inline const QString kRefreshAfterUndoRedo = QStringLiteral("RefreshAfterUndoRedo");
inline const QString kReloadDigestNotes = QStringLiteral("ReloadDigestNotes");
inline const QString kRepetitionDirty = QStringLiteral("RepetitionDirty");
// {"text", "lan", "view", "rect", "otherText", "browserMode"}: the web look-up opens on a text;
// UpdateResearchOnWeb {"text", "lan", "otherText"} refreshes an open one.
inline const QString kResearchOnWeb = QStringLiteral("ResearchOnWeb");
inline const QString kUpdateResearchOnWeb = QStringLiteral("UpdateResearchOnWeb");
inline const QString kResetFirstResponderNS = QStringLiteral("ResetFirstResponderNS");
inline const QString kShowHUD = QStringLiteral("ShowHUD");
inline const QString kStopWaitHUD = QStringLiteral("StopWaitHUD");
inline const QString kWaitHUD = QStringLiteral("WaitHUD");
inline const QString kSwitchNoteLine = QStringLiteral("SwitchNoteLine");
inline const QString kTopicSetDirty = QStringLiteral("TopicSetDirty");
inline const QString kUpdateColorQueueMenu = QStringLiteral("UpdateColorQueueMenu");
inline const QString kUpdateHashtags = QStringLiteral("UpdateHashtags");
// {"text": a hashtag}: the notebook pane searches its notes for it.
inline const QString kUpdateSearch = QStringLiteral("UpdateSearch");
// {"url"}: the in-app browser opens the address. A tapped link word of a note text posts it only
// for an address HotLinkAddress lets open.
inline const QString kWebDownload = QStringLiteral("WebDownload");

// A list chose a notebook, or a replayed sketch reached another book: the workspace switches to the
// notebook and its book ({topicid, bookmd5}).
inline const QString kChangeCurrentTopic = QStringLiteral("ChangeCurrentTopic");
// A page drawing's width or colour was chosen (object: its controller); the other open drawings
// take it up.
inline const QString kAnnotationLineSettingChanged = QStringLiteral("AnnotationLineSettingChanged");

// The library's shelf lists the books again (a book lost its last notebook, a restore finished).
inline const QString kPopulateShelf = QStringLiteral("PopulateShelf");
// The application saves the store now.
inline const QString kSaveDatabase = QStringLiteral("saveDatabase");
// The notebook side shows a note ({noteid, topicid, noselect, focus, delay}); the reader, a docked
// recording and the notebook chooser post it.
inline const QString kOpenBookDigestView = QStringLiteral("OpenBookDigestView");

} // namespace notif
