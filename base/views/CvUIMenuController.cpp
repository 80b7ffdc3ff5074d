/*
 * Turns the command and section dictionaries into table rows, and a tapped row back into a
 * selector call. The table asks for counts, heights, headers and cells; drawing and selection both
 * find their command through commandAt, so a row always runs the command that the same lookup
 * shows. The dictionaries are read at each request, so after a change to them the table must be
 * reloaded to stay in step.
 */
#include "base/views/CvUIMenuController.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIMenuCell.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"

namespace {

const QColor kLightGray = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
const QColor kDarkGray = QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
const QColor kHeaderBackground = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3, 0.2);
constexpr qreal kHeaderLabelInset = 10;
constexpr qreal kHeaderFontSize = 16;

// An index out of range gives an empty map, whose lookups then read as 0, false or empty text;
// this is how a menu without sections works.
QVariantMap sectionAt(const QVariantList &sections, int s)
{
    return s >= 0 && s < sections.size() ? sections.at(s).toMap() : QVariantMap();
}

} // namespace

CvUIMenuController::CvUIMenuController() = default;

CvUIMenuController::~CvUIMenuController()
{
    // The table exists only once the view has loaded. Its pointer is shared and may outlive the
    // menu, so it must not keep calling back into it.
    if (menuTableView) {
        menuTableView->setDataSource(nullptr);
        menuTableView->setDelegate(nullptr);
    }
}

void CvUIMenuController::loadView()
{
    ui::ViewController::loadView();
    menuTableView = std::make_shared<ui::TableView>(view()->bounds());
    menuTableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    menuTableView->registerCellFactory(
        CvUIMenuCell::kReuseIdentifier, [] { return std::make_shared<CvUIMenuCell>(); });
    menuTableView->setDataSource(this);
    menuTableView->setDelegate(this);
    view()->addSubview(menuTableView);
}

void CvUIMenuController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // Fetches the rows again, so commands changed since the last showing appear with their current
    // titles and states.
    menuTableView->reloadData();
}

// A section's offset plus the row gives the index: offset 3, row 2 is command 5. Without sections
// the offset reads as 0 and the row is the index. Past the end of the table the result is an empty
// command.
QVariantMap CvUIMenuController::commandAt(const ui::IndexPath &indexPath) const
{
    const int offset = sectionAt(sections, indexPath.section).value(QStringLiteral("offset")).toInt();
    return commandTable.value(offset + indexPath.row).toMap();
}

QFont CvUIMenuController::fontForCommand(const QVariantMap &command) const
{
    const qreal size = fontSize == 0 ? kDefaultFontSize : fontSize;
    return command.value(QStringLiteral("bold")).toBool() ? ui::Font::boldSystemFont(size * kBoldScale)
                                                          : ui::Font::systemFont(size);
}

int CvUIMenuController::numberOfSectionsInTableView(ui::TableView *)
{
    return qMax(1, int(sections.size()));
}

int CvUIMenuController::numberOfRowsInSection(ui::TableView *, int section)
{
    // With an empty section list, section 0 already fails this test and gets all commands.
    if (section < sections.size())
        return sectionAt(sections, section).value(QStringLiteral("count")).toInt();
    return int(commandTable.size());
}

std::shared_ptr<ui::TableViewCell> CvUIMenuController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    auto cell = std::dynamic_pointer_cast<CvUIMenuCell>(
        tableView->dequeueReusableCell(CvUIMenuCell::kReuseIdentifier, indexPath));
    if (!cell)
        cell = std::make_shared<CvUIMenuCell>();
    // The cell's layout reads the row height through this pointer, so it is set on reused cells as
    // well as new ones.
    cell->controller = this;
    const QVariantMap command = commandAt(indexPath);
    const bool disabled = command.value(QStringLiteral("disabled")).toBool();
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    ui::Label *label = cell->textLabel();
    label->setTextColor(disabled ? kLightGray : tint);
    label->setNumberOfLines(0);
    label->setFont(fontForCommand(command));
    label->setText(command.value(QStringLiteral("title")).toString());
    // Set in both cases, because a reused cell may still carry another row's check mark.
    cell->setAccessoryType(command.value(QStringLiteral("checked")).toBool()
            ? ui::TableViewCell::AccessoryType::Checkmark
            : ui::TableViewCell::AccessoryType::None);
    const QVariant imageValue = command.value(QStringLiteral("image"));
    ui::Image image;
    // The stored type decides: a ready picture keeps its own colours unless disabled, while a name
    // is loaded and tinted either way. Any other value leaves the image empty.
    if (imageValue.metaType() == QMetaType::fromType<ui::Image>()) {
        image = imageValue.value<ui::Image>();
        if (disabled)
            image = image.imageWithTintColor(kLightGray);
    } else if (imageValue.typeId() == QMetaType::QString) {
        image = ui::Image::imageNamed(imageValue.toString()).imageWithTintColor(disabled ? kLightGray : tint);
    }
    // An empty image is set too, so a reused cell loses the picture of its former row.
    cell->imageView()->setImage(image);
    return cell;
}

std::optional<qreal> CvUIMenuController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &)
{
    return rowHeight;
}

std::optional<qreal> CvUIMenuController::heightForHeaderInSection(ui::TableView *, int section)
{
    // Covers the menu without sections as well: section 0 is then past the end of the list and
    // gets no header height.
    if (section >= sections.size() || sectionAt(sections, section).value(QStringLiteral("noheader")).toBool())
        return 0;
    return secHeight;
}

std::shared_ptr<ui::View> CvUIMenuController::viewForHeaderInSection(ui::TableView *tableView, int section)
{
    // Uses the same height rule as the table, so a section of height 0 never gets a header view.
    const qreal height = heightForHeaderInSection(tableView, section).value_or(0);
    if (height <= 0)
        return nullptr;
    const qreal width = view()->bounds().width();
    auto header = std::make_shared<ui::View>(QRectF(0, 0, width, height));
    header->setBackgroundColor(kHeaderBackground);
    // Inset on both sides: a 320 point wide menu gives a 300 point label, which then follows the
    // header's width.
    auto label
        = std::make_shared<ui::Label>(QRectF(kHeaderLabelInset, 0, width - 2 * kHeaderLabelInset, height));
    label->setFont(ui::Font::fontWithNameOrSystem(QStringLiteral("HelveticaNeue-Light"), kHeaderFontSize));
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setTextColor(kDarkGray);
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setBackgroundColor(Qt::transparent);
    label->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    label->setText(sectionAt(sections, section).value(QStringLiteral("title")).toString());
    header->addSubview(label);
    return header;
}

// Answering no index path refuses the selection of a disabled row.
std::optional<ui::IndexPath> CvUIMenuController::willSelectRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    if (commandAt(indexPath).value(QStringLiteral("disabled")).toBool())
        return std::nullopt;
    return indexPath;
}

void CvUIMenuController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    const QVariantMap command = commandAt(indexPath);
    // Tested again here, so a disabled command stays inert even when this is called without the
    // selection check before it.
    if (command.value(QStringLiteral("disabled")).toBool())
        return;
    // A missing selector, or a value of another type, converts to an empty function; calling that
    // would throw, hence the test. The command is a local copy, so the selector may refill the
    // command table while it runs.
    const Selector selector = command.value(QStringLiteral("selector")).value<Selector>();
    if (selector)
        selector(command.value(QStringLiteral("object")), command.value(QStringLiteral("param")));
}
