/*
 * Builds the import menu from the kRows table and starts the import that a tapped row stands for.
 * loadView makes the buttons with their titles, and paintRows adds images and colours, both at
 * load and before each showing. Table order, the Row values and the index in m_rows have to agree,
 * because the code converts between them by a plain cast.
 */
#include "exchange/CvUIFileImportViewController.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/CvThemeColors.h"
#include "base/views/FileIntakeNotifications.h"
#include "exchange/FileImportMenuHost.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/View.h"

#include <QCoreApplication>

namespace {

constexpr qreal kRowInset = 10;
constexpr qreal kImageTextGap = 10;
constexpr qreal kFontSize = 16;

struct RowSpec
{
    const char *image;
    // Marked for the translation tools in the table and translated in loadView; the context
    // Localizable must be the same in both places.
    const char *text; // string-table key
    bool tinted;
};

// The order follows the Row values: entry 0 is Files and entry 1 is NoteService. Swapping entries
// alone would make a row start the other import.
const RowSpec kRows[] = {
    { "folder50", QT_TRANSLATE_NOOP("Localizable", "Finder"), true },
    { "evernote64", QT_TRANSLATE_NOOP("Localizable", "EvernoteImport"), false },
};

} // namespace

CvUIFileImportViewController::CvUIFileImportViewController()
{
    CallTrace::record(QStringLiteral("CvUIFileImportViewController::init"));
}

CvUIFileImportViewController::~CvUIFileImportViewController() = default;

void CvUIFileImportViewController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 240, kRowHeight * std::size(kRows)));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_rows.clear();
    qreal y = 0;
    for (int i = 0; i < int(std::size(kRows)); ++i) {
        auto row = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        row->setFrame(QRectF(0, y, root->bounds().width(), kRowHeight));
        row->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        row->setTitle(QCoreApplication::translate("Localizable", kRows[i].text), ui::ControlStateNormal);
        row->titleLabel()->setFont(ui::Font::systemFont(kFontSize));
        row->setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Left);
        row->setContentEdgeInsets({ 0, kRowInset, 0, kRowInset });
        // A positive left and an equal negative right inset move the title 10 points to the right
        // of the image without narrowing it.
        row->setTitleEdgeInsets({ 0, kImageTextGap, 0, -kImageTextGap });
        const Row which = Row(i);
        row->addTarget(
            [this, which](ui::Control &, ui::Event *) { choose(which); }, ui::ControlEventTouchUpInside);
        root->addSubview(row);
        m_rows.append(row);
        y += kRowHeight;
    }
    setView(root);
    paintRows();
}

void CvUIFileImportViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // The buttons outlive a showing, so a theme changed in between is picked up here.
    paintRows();
}

// Works on the rows made so far, so before the view is loaded it changes nothing.
void CvUIFileImportViewController::paintRows()
{
    const QColor text = toQColor(InterfaceTheme::defaultTextColor());
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    for (int i = 0; i < m_rows.size(); ++i) {
        ui::Image image = ui::Image::imageNamed(QString::fromLatin1(kRows[i].image));
        // The tint applies to the folder image; the other keeps its own colours.
        if (kRows[i].tinted)
            image = image.imageWithTintColor(tint);
        m_rows.at(i)->setImage(image, ui::ControlStateNormal);
        m_rows.at(i)->setTitleColor(text, ui::ControlStateNormal);
    }
}

ui::Button *CvUIFileImportViewController::rowButton(Row row) const
{
    const int index = int(row);
    return index < m_rows.size() ? m_rows.at(index).get() : nullptr;
}

void CvUIFileImportViewController::choose(Row row)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // Posted first for either row, so the menu is told to close before the file panel or the
    // import starts.
    center.post(notif::kPopDropboxFolderList, static_cast<const void *>(this));
    if (row == Row::Files) {
        if (m_host)
            m_host->importBooks();
    } else {
        center.post(notif::kBookImportFromEvernote, static_cast<const void *>(this));
    }
}
