// The comment editor's recorder popover: opening it, and saving the recording once when the
// popover closes (stop button or a click outside).
#include "notes/comments/NotePopoverEditor.h"

#include "base/NoteEditTarget.h"
#include "base/views/CvUIGradientView.h"
#include "base/views/CvUIPopoverController.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteEditHost.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Opens the recorder on an existing audio item, or on a new one when the index lies outside the
// list. Only an existing item can supply sound data, and popoverEditAudio() tells playback from a
// new recording by whether that data is empty.
void NotePopoverEditor::audioHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view,
    const std::weak_ptr<NoteEditTarget> &target, const QRectF &popoverRect, int index)
{
    if (!note)
        return;
    // A recorder docked in the workspace goes first, saving its recording.
    NoteEditHost *host = shared().noteEditHost();
    if (host && host->dockedRecorder())
        host->setDockedRecorder(nullptr);
    // Must precede setNote() and the reading of the list: what the closing editor saves belongs to
    // the previous note and index, and may alter this note's items.
    dismiss();
    forgetTextEdit(); // the recorder takes over from an open text edit
    NotePopoverEditor &editor = shared();
    const QVariantList items = note->notes();
    const bool existing = index >= 0 && index < items.size();
    QByteArray data;
    if (existing) {
        const QVariantMap item = items.at(index).toMap();
        if (item.value(QStringLiteral("type")).toString() != CvBookNote::kAudioNote)
            return; // an item of another kind opens no recorder
        data
            = CvModelTool::sharedInstance()->getMediaFromHash(item.value(QStringLiteral("audio")).toString());
    }
    editor.setNote(note);
    editor.setView(view);
    // With two items, index 0 stays 0 and -1 becomes 2, one past the last.
    editor.setCurrentNoteLinkIndex(existing ? index : int(items.size()));
    editor.popoverEditAudio(data, popoverRect, note->noteid(), target);
}

void NotePopoverEditor::popoverEditAudio(const QByteArray &data, const QRectF &popoverRect,
    const QString &noteId, const std::weak_ptr<NoteEditTarget> &target)
{
    // A static initialiser runs once, so the handler is added a single time however often the
    // popover opens. Adding it at each opening would have one recording handled several times.
    static const bool observing = [] {
        fnd::NotificationCenter::defaultCenter().addHandler(notif::kAudioFileRecorded, nullptr,
            [](const fnd::Notification &n) { shared().audioFileRecorded(n.sender()); });
        return true;
    }();
    (void)observing;
    closePopover();
    NoteEditHost *host = m_editHost;
    m_recorder = std::make_shared<AudioRecViewController2>(host && host->readerShowsPdf());
    m_popover = std::make_shared<CvUIPopoverController>(m_recorder);
    m_popover->setPopoverPreferContentSize(AudioRecViewController2::kSize);
    m_popover->setDelegate(this);
    // The recorder starts itself and keeps time while it shows.
    m_popover->popover()->setHoldsDelayedCalls(false);
    m_popoverEditNoteId = noteId;
    m_target = target;
    if (!data.isEmpty()) {
        // The stored sound is put into the recorder's own file. QSaveFile replaces that file only
        // at commit(), so a write that fails midway leaves no half-written sound, and reloadFile()
        // has to wait until after it.
        QSaveFile file(m_recorder->recordFilePath());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(data);
            file.commit();
        }
        m_recorder->reloadFile();
    }
    showCover();
    if (m_view)
        m_popover->presentPopoverFromRect(
            popoverRect, m_view, ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown, true);
    if (data.isEmpty()) {
        // The delayed call holds the recorder weakly: if the popover closes and the recorder is
        // gone before the delay ends, lock() gives null and no recording starts.
        std::weak_ptr<AudioRecViewController2> recorder = m_recorder;
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "record", {}, kNewRecordingDelayMs, [recorder] {
                if (auto r = recorder.lock())
                    r->record();
            });
    }
}

// Does nothing without a recorder or a new recording, so opening an old item and closing it again
// leaves that item untouched.
void NotePopoverEditor::saveRecording()
{
    if (!m_recorder || !m_recorder->hasNewRecord())
        return;
    // Taken before anything is stored, which keeps the closing of the popover from saving the same
    // recording again.
    m_recorder->takeNewRecord();
    const QByteArray data = m_recorder->recordedData();
    if (data.isEmpty())
        return; // a missing or unreadable file is never saved; the old item stays
    // The file's suffix decides, whatever its case: "wav" and "WAV" both give compressed false,
    // while any other suffix gives true.
    const bool wav
        = QFileInfo(m_recorder->recordFilePath()).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive)
        == 0;
    // "audio" carries the sound bytes here, whereas in a stored item the same key holds a media
    // hash.
    setCurrentNoteAudio({ { QStringLiteral("audio"), data }, { QStringLiteral("compressed"), !wav } });
}

void NotePopoverEditor::audioFileRecorded(const void *sender)
{
    // Compares addresses, so a notice from another recorder, such as a docked one, does not close
    // this popover.
    if (!m_recorder || sender != m_recorder.get() || !m_recorder->hasNewRecord())
        return;
    // Saving needs m_recorder and the current note and index, so it comes before dismiss().
    saveRecording();
    dismiss();
}
