// The pane's starts of the card exports (Anki and DEVONthink): which notes go, under which title,
// queued on the reader pane's queue with the wait display up until the export ends.
#include "notebook/NoteSearchViewController.h"

#include "base/Localized.h"
#include "exchange/AnkiExportOperation.h"
#include "exchange/DevonExportOperation.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookPaneHost.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <QSet>

namespace {

using NoteList = QList<std::shared_ptr<CvBookNote>>;

// A card has a question and at least one answer.
bool isCard(const std::shared_ptr<CvBookNote> &note)
{
    return note && note->qaPartCount() > 1;
}

} // namespace

const QString NoteSearchViewController::kExportAnkiSettingKey = QStringLiteral("corvane_exportankisetting");

bool NoteSearchViewController::ankiExportKeepsFilter()
{
    const QByteArray archive = fnd::UserDefaults::standardUserDefaults().dataForKey(kExportAnkiSettingKey);
    if (archive.isEmpty())
        return false;
    const QVariant options = fnd::ArchiveCodec::decode(archive);
    // Damaged or not a dictionary: the options dialog's defaults, the whole notebook.
    return options.typeId() == QMetaType::QVariantMap
        && options.toMap().value(QStringLiteral("ExportSelection")).toBool();
}

void NoteSearchViewController::stream(ui::View *)
{
    startCardExport(CardExport::Anki);
}

void NoteSearchViewController::devonthink(ui::View *)
{
    startCardExport(CardExport::Devon);
}

NoteSearchViewController::NoteList NoteSearchViewController::selectedCards() const
{
    NoteList cards;
    if (!isEditing())
        return cards;
    // In the hybrid layout the map's selection is the one exported.
    if (const MindMapCanvas *canvas = mindmapView()) {
        for (const MindMapSelEntry &entry : canvas->selViewLst()) {
            const std::shared_ptr<CvBookNote> note = entry.note ? entry.note->note() : nullptr;
            if (isCard(note))
                cards << note;
        }
    } else if (m_noteTableView) {
        for (const std::shared_ptr<CvBookNote> &note : m_noteTableView->selectedNotes())
            if (isCard(note))
                cards << note;
    }
    return cards;
}

void NoteSearchViewController::startCardExport(CardExport kind)
{
    dismissPopover(true);
    const NoteList selected = selectedCards();

    // The Anki export may keep the pane's filter; every other export takes the whole notebook.
    QString text = searchText();
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    if (kind == CardExport::Devon || !ankiExportKeepsFilter())
        text.clear();
    setSearchText(text);
    const QString name = text.trimmed();
    loadNotes();

    NotebookPaneHost *host = m_host;
    const NoteList cards = host ? host->noteLineCards() : NoteList();
    if (cards.isEmpty()) {
        setSearchText(QString());
        loadNotes();
        showAlert(localized("AddTitleCardFirstTitle"), localized("AddTitleCardFirst"));
        setTopicList({});
        return;
    }
    NoteList notes = selected.isEmpty() ? cards : selected;

    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic = tool ? tool->getTopicFromId(m_currTopic) : nullptr;
    if (kind == CardExport::Anki && topic) {
        // A notebook focused on a note sends the focus note's subtree alone to Anki.
        if (const std::shared_ptr<CvBookNote> focus = topic->focusNote()) {
            const QStringList ids = tool->getAllChildnotesOfNote(focus);
            const QSet<QString> subtree(ids.cbegin(), ids.cend());
            notes.removeIf([&](const std::shared_ptr<CvBookNote> &note) {
                return !note || !subtree.contains(note->noteid());
            });
        }
    }

    QVariantMap info { { QStringLiteral("text"),
        kind == CardExport::Anki ? localized("ExportingAnki") : localized("ExportingDevon") } };
    if (ui::Window *window = isViewLoaded() ? view()->window() : nullptr)
        info.insert(QStringLiteral("view"), QVariant::fromValue<ui::View *>(window));
    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD, static_cast<const void *>(this), info);

    const QString title = (topic ? topic->topicExportName() : QString()) + name;
    std::shared_ptr<fnd::Operation> operation;
    if (kind == CardExport::Anki)
        operation = std::make_shared<AnkiExportOperation>(notes, title);
    else
        operation = std::make_shared<DevonExportOperation>(notes, title);
    if (host)
        host->addToReaderPaneQueue(operation);

    setSearchText(QString());
    loadNotes();
    setTopicList({});
}
