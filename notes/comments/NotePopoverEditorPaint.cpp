// The comment editor's paint sheet: the paint pad in a form sheet the root presents, opened on a
// painting item (or a link's quoted picture) and storing the painting when the pad reports a change.
#include "notes/comments/NotePopoverEditor.h"

#include "notes/comments/NoteEditHost.h"

#include "base/InterfaceTheme.h"
#include "base/NoteEditTarget.h"
#include "base/views/FlatUIKit.h"
#include "drawing/PaintPadViewController.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QImage>

namespace {

// The frame the pad's view gets inside the sheet.
constexpr QRectF kPadFrame { 0, 0, 768, 400 };

ui::ViewController *rootController()
{
    ui::Window *window = ui::Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

} // namespace

// Opens the pad on an existing item when the index falls inside the note's list, and on a new one
// otherwise. The picture and its PDF fields are gathered into one map here, so popoverEditImage()
// never looks at the item itself.
void NotePopoverEditor::paintHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view,
    const std::weak_ptr<NoteEditTarget> &target, const QRectF &popoverRect, int index, bool paintToPdf,
    const QString &defaultImageHash)
{
    if (!note)
        return;
    // Comes before the list is read and before setNote(), so anything stored while the previous
    // editor closes goes to its own note and index, and the list below already includes it.
    dismiss();
    forgetTextEdit();
    const QVariantList items = note->notes();
    const bool existing = index >= 0 && index < items.size();
    CvModelTool *tool = CvModelTool::sharedInstance();
    QVariantMap paint;
    if (existing) {
        const QVariantMap item = items.at(index).toMap();
        const QString type = item.value(QStringLiteral("type")).toString();
        QString hash;
        if (type == CvBookNote::kPaintNote)
            hash = item.value(QStringLiteral("paint")).toString();
        else if (type == CvBookNote::kLinkNote && item.contains(QStringLiteral("q_hpic")))
            hash = item.value(QStringLiteral("q_hpic")).toMap().value(QStringLiteral("paint")).toString();
        else
            return; // an item of another kind opens no paint pad
        paint.insert(QStringLiteral("uiImage"), tool->getImageFromHash(hash));
        // Copied only when the item has them: popoverEditImage() tests for the mere presence of
        // "pdf_rect", so an empty value put in here would turn an ordinary painting into a PDF
        // one.
        for (const QString &key :
            { QStringLiteral("hand"), QStringLiteral("pdf_rect"), QStringLiteral("pdf_page") })
            if (item.contains(key))
                paint.insert(key, item.value(key));
    } else if (!defaultImageHash.isEmpty()) {
        // The default picture serves new items only; an existing item keeps its own.
        paint.insert(QStringLiteral("uiImage"), tool->getImageFromHash(defaultImageHash));
    }
    NotePopoverEditor &editor = shared();
    editor.setNote(note);
    editor.setView(view);
    // With three items, index 1 stays 1, while -1 or 7 becomes 3, the place just past the last
    // item.
    editor.setCurrentNoteLinkIndex(existing ? index : int(items.size()));
    editor.popoverEditImage(paint, popoverRect, note->noteid(), target, paintToPdf);
}

// The rect goes unused because a form sheet has no anchor. Leaving early for want of a root
// controller happens before the pad and sheet members are set.
void NotePopoverEditor::popoverEditImage(const QVariantMap &paint, const QRectF &, const QString &noteId,
    const std::weak_ptr<NoteEditTarget> &target, bool paintToPdf)
{
    ui::ViewController *root = rootController();
    if (!root)
        return; // no window to present the sheet in
    m_paintPad = std::make_shared<PaintPadViewController>();
    m_paintPad->setIsPdfPaint(paint.contains(QStringLiteral("pdf_rect")) || paintToPdf);
    m_popoverEditNoteId = noteId;
    // The handler captures nothing and reaches the editor through shared(), so the button holds no
    // reference that would keep the pad alive.
    m_paintPad->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        QCoreApplication::translate("Localizable", "Close"), ui::BarButtonItem::Style::Plain,
        [](ui::BarButtonItem &) { shared().dismissModalViewController(); }));
    m_paintPopover = std::make_shared<ui::NavigationController>(m_paintPad);
    m_paintPad->setPreferredContentSize(kPaintSheetSize);
    // The sheet takes its size from the controller it presents: the pad's strip needs its width.
    m_paintPopover->setPreferredContentSize(kPaintSheetSize);
    m_paintPopover->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    root->presentViewController(m_paintPopover, true);
    // Held weakly: an open sheet does not keep its target alive.
    m_target = target;
    showCover();
    m_paintPad->setPaintNote(paint);
    m_paintPad->setNote(CvModelTool::sharedInstance()->getNoteFromId(noteId));
    if (m_editHost)
        m_paintPad->setHost(m_editHost->activeReaderDrawing());
    m_paintPad->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    m_paintPad->view()->setFrame(kPadFrame);
}

// Reads the pad, stores the result if it changed, then clears the state and takes the sheet down.
// A second call finds no sheet and returns at once.
void NotePopoverEditor::dismissModalViewController()
{
    if (!m_paintPopover)
        return;
    bool changed = false;
    QVariantMap result = m_paintPad->fetchPaintNote(&changed);
    if (changed) {
        // Set on changed paintings only; the next paintHighlight() passes the key back to the pad.
        result.insert(QStringLiteral("hand"), true);
        // Stored while the pad, the note id and the sheet are still set; they are cleared just
        // below.
        setCurrentNoteImage(result);
    }
    // The local pointer keeps the sheet alive until its presenter has been asked to dismiss it,
    // while the emptied member makes a nested call during closed() or the dismissal return early.
    const std::shared_ptr<ui::NavigationController> sheet = std::move(m_paintPopover);
    m_paintPopover.reset();
    m_paintPad.reset();
    m_popoverEditNoteId.clear();
    closed();
    if (ui::ViewController *presenter = sheet->presentingViewController())
        presenter->dismissViewController(true);
}
