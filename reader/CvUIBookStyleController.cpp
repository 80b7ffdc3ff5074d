// The reading style dialog (see the header).
#include "reader/CvUIBookStyleController.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "reader/BookStyleHost.h"
#include "reader/BookViewController.h"
#include "reader/PageLayout.h"

namespace {

const QString kCellId = QStringLiteral("BookStyleCellIdentifier");
constexpr qreal kWidth = 300;
constexpr qreal kHeight = 539;
// The size buttons end at 20 + 44 = 64, so the table starts 13 below them. Both loadView and
// viewWillLayoutSubviews place it by this value.
constexpr qreal kTableTop = 77;
// viewWillAppear keeps the font table hidden when the host's root is this tall or less.
constexpr qreal kLowRoot = 480;

std::shared_ptr<ui::Label> prompt(const QRectF &frame)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setFont(ui::Font::systemFont(16));
    return label;
}

// Both buttons carry the same letter, so `points` (16 and 28 in loadView) is what tells smaller
// from larger.
std::shared_ptr<ui::Button> sizeButton(const QRectF &frame, qreal points)
{
    auto button = ui::Button::buttonWithType(ui::Button::ButtonType::System);
    button->setFrame(frame);
    button->setTitle(QStringLiteral(" A "), ui::ControlStateNormal);
    button->titleLabel()->setFont(ui::Font::fontWithNameOrSystem(QStringLiteral("Georgia-Bold"), points));
    return button;
}

} // namespace

CvUIBookStyleController::CvUIBookStyleController()
{
    // A step of the launch, which makes the reader pane's style sheet with the other panes.
    CallTrace::record(QStringLiteral("CvUIBookStyleController::init"));
}

CvUIBookStyleController::~CvUIBookStyleController()
{
    // The table keeps bare pointers to this controller and is shared with the view tree, so they
    // are cleared in case it lives longer. It is null when loadView never ran.
    if (m_fontTableView) {
        m_fontTableView->setDataSource(nullptr);
        m_fontTableView->setDelegate(nullptr);
    }
}

// ---- The rules ------------------------------------------------------------------------------------

std::optional<int> CvUIBookStyleController::smallerSize(int current)
{
    // Goes from the largest entry down, so the first one below `current` is the nearest. A size
    // that is not in the list works too: 120 gives 116, while 100 or less gives nothing.
    for (auto it = kSizes.crbegin(); it != kSizes.crend(); ++it)
        if (*it < current)
            return *it;
    return std::nullopt;
}

std::optional<int> CvUIBookStyleController::largerSize(int current)
{
    // Relies, like smallerSize, on kSizes being in ascending order: 120 gives 126, and 180 or more
    // gives nothing.
    for (int size : kSizes)
        if (size > current)
            return size;
    return std::nullopt;
}

std::pair<QString, int> CvUIBookStyleController::fontAndSpacing(const QString &epubFontName)
{
    // "Charter|1.200000" splits into the font and its factor and gives Charter with segment 2. An
    // empty name splits into one empty part, which falls back to Georgia.
    const QStringList parts = epubFontName.split(QLatin1Char('|'));
    const QString font = parts.value(0).isEmpty() ? QStringLiteral("Georgia") : parts.value(0);
    int segment = 1;
    if (parts.size() >= 2) {
        const double factor = parts.at(1).toDouble();
        // The exact comparison holds because the six decimals fontNameWithSpacing writes parse
        // back to the same doubles as 0.8, 1.2 and 1.5. A spacing that needs more than six
        // decimals would not be found again.
        for (int i = 0; i < kSpacings.size(); ++i)
            if (factor == kSpacings.at(i))
                segment = i;
    }
    return { font, segment };
}

QString CvUIBookStyleController::fontNameWithSpacing(const QString &font, int segment)
{
    // An index out of range, such as -1 for no selection, gives the bare font just as the factor
    // 1.0 does.
    if (segment == 1 || segment < 0 || segment >= kSpacings.size())
        return font;
    // Charter with segment 3 becomes "Charter|1.500000".
    return QString::asprintf("%s|%lf", font.toUtf8().constData(), kSpacings.at(segment));
}

QString CvUIBookStyleController::withFont(const QString &epubFontName, const QString &font)
{
    const QString old = epubFontName.section(QLatin1Char('|'), 0, 0);
    // Replacing an empty string would insert the new font at every position of the name, so a name
    // without a font part gives just the new font.
    if (old.isEmpty())
        return font;
    return QString(epubFontName).replace(old, font);
}

// ---- The view -----------------------------------------------------------------------------------------

void CvUIBookStyleController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, kWidth, kHeight));
    m_smallFontBtn = sizeButton(QRectF(20, 20, 120, 44), 16);
    m_smallFontBtn->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleRightMargin);
    m_smallFontBtn->addTarget(
        [this](ui::Control &, ui::Event *) { smallFont(); }, ui::ControlEventTouchUpInside);
    m_largeFontBtn = sizeButton(QRectF(160, 20, 120, 44), 28);
    m_largeFontBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleWidth);
    m_largeFontBtn->addTarget(
        [this](ui::Control &, ui::Event *) { largeFont(); }, ui::ControlEventTouchUpInside);

    m_fontTableView = std::make_shared<ui::TableView>(QRectF(20, kTableTop, 260, 200));
    m_fontTableView->setDataSource(this);
    m_fontTableView->setDelegate(this);
    m_fontTableView->setRowHeight(kRowHeight);
    m_fontTableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_fontTableView->layer()->setBorderWidth(2);
    m_fontTableView->layer()->setBorderColor(QColor::fromRgbF(0.8, 0.8, 0.8, 1));
    m_fontTableView->layer()->setCornerRadius(10);

    m_lineHeightPrompt = prompt(QRectF(20, 284, 260, 21));
    // The titles are only labels: the selected index looks up kSpacings, so the two lists must
    // keep the same length and order. The segment titled "1.2" is index 1 and sets 1.0.
    m_lineHeight
        = std::make_shared<ui::SegmentedControl>(QStringList { QStringLiteral("1.0"), QStringLiteral("1.2"),
                                                     QStringLiteral("1.5"), QStringLiteral("1.8") },
            QRectF(20, 306, 260, 30));
    m_lineHeight->addTarget(
        [this](ui::Control &, ui::Event *) { lineHeightChanged(m_lineHeight->selectedSegmentIndex()); },
        ui::ControlEventValueChanged);
    m_viewPrompt = prompt(QRectF(20, 343, 260, 21));
    // Horizontal is segment 0 and vertical segment 1, whereas the reader's pageLayout() is 0 for
    // vertical; viewWillAppear translates between them.
    m_pageLayout = std::make_shared<ui::SegmentedControl>(
        QStringList { localized("BookDirHorizonN"), localized("BookDirVerticalN") },
        QRectF(20, 366, 260, 30));
    m_pageLayout->addTarget(
        [this](ui::Control &, ui::Event *) { pageLayoutChanged(); }, ui::ControlEventValueChanged);
    m_themePrompt = prompt(QRectF(20, 410, 260, 21));
    QStringList themes;
    // The segments follow the order of kThemes, so one index serves both to show the current theme
    // and to set the chosen one.
    for (const QString &theme : kThemes)
        themes << localized(theme.toUtf8().constData());
    m_uiTheme = std::make_shared<ui::SegmentedControl>(themes, QRectF(20, 433, 260, 30));
    m_uiTheme->addTarget(
        [this](ui::Control &, ui::Event *) { themeChanged(m_uiTheme->selectedSegmentIndex()); },
        ui::ControlEventValueChanged);
    m_settingBtn = ui::Button::buttonWithType(ui::Button::ButtonType::System);
    m_settingBtn->setFrame(QRectF(20, 478, 260, 44));
    m_settingBtn->setTitle(localized("MoreSettings"), ui::ControlStateNormal);
    m_settingBtn->addTarget(
        [this](ui::Control &, ui::Event *) { moreSettings(); }, ui::ControlEventTouchUpInside);

    m_lineHeightPrompt->setText(localized("LineSpacing"));
    m_viewPrompt->setText(localized("ViewMode"));
    m_themePrompt->setText(localized("Theme"));
    for (const ui::ViewPtr &v : { ui::ViewPtr(m_smallFontBtn), ui::ViewPtr(m_largeFontBtn),
             ui::ViewPtr(m_fontTableView), ui::ViewPtr(m_lineHeightPrompt), ui::ViewPtr(m_lineHeight),
             ui::ViewPtr(m_viewPrompt), ui::ViewPtr(m_pageLayout), ui::ViewPtr(m_themePrompt),
             ui::ViewPtr(m_uiTheme), ui::ViewPtr(m_settingBtn) })
        root->addSubview(v);
    setView(root);
}

// Without the EPUB rows (a PDF) the layout, theme and settings rows move up to the top.
void CvUIBookStyleController::viewWillLayoutSubviews()
{
    // A layout pass may come before loadView has made the controls.
    if (!m_fontTableView || !m_lineHeightPrompt)
        return;
    const qreal w = view()->bounds().width() - 40;
    // The line spacing control is tested, not the font table, because a low root hides the table
    // alone and the rows below must then stay where they are. At 343 the offsets give loadView's
    // positions again: 343 + 67 = 410 for the theme prompt, 343 + 135 = 478 for the settings
    // button.
    const qreal top = m_lineHeight->isHidden() ? 20 : 343;
    m_viewPrompt->setFrame(QRectF(20, top, w, 21));
    m_pageLayout->setFrame(QRectF(20, top + 23, w, 30));
    m_themePrompt->setFrame(QRectF(20, top + 67, w, 21));
    m_uiTheme->setFrame(QRectF(20, top + 90, w, 30));
    m_settingBtn->setFrame(QRectF(20, top + 135, w, 44));
    m_lineHeight->setFrame(QRectF(20, 306, w, 30));
    m_lineHeightPrompt->setFrame(QRectF(20, 284, w, 21));
    const QRectF f = m_fontTableView->frame();
    // The table fills the space down to 8 above the line spacing prompt: 284 - 8 - 77 = 199. The
    // prompt's frame therefore has to be set first.
    m_fontTableView->setFrame(QRectF(f.x(), kTableTop, w, m_lineHeightPrompt->frame().y() - 8 - kTableTop));
}

// Asks the host each time, so an action works on the reader that is active at that moment. A
// reader in hand also proves that m_host is set, which the font actions rely on.
std::shared_ptr<BookViewController> CvUIBookStyleController::reader() const
{
    return m_host ? m_host->styledReader() : nullptr;
}

void CvUIBookStyleController::setEpubShown(bool shown)
{
    for (ui::View *v : { static_cast<ui::View *>(m_fontTableView.get()),
             static_cast<ui::View *>(m_smallFontBtn.get()), static_cast<ui::View *>(m_largeFontBtn.get()),
             static_cast<ui::View *>(m_lineHeightPrompt.get()), static_cast<ui::View *>(m_lineHeight.get()) })
        v->setHidden(!shown);
}

void CvUIBookStyleController::viewWillAppear(bool)
{
    // Loads the view if needed, so that the controls used below exist.
    view();
    const int theme = int(kThemes.indexOf(InterfaceTheme::currentTheme()));
    // A current theme that is not in kThemes leaves the selection as it was.
    if (theme >= 0)
        m_uiTheme->setSelectedSegmentIndex(theme);
    const std::shared_ptr<BookViewController> r = reader();
    m_pageLayout->setSelectedSegmentIndex(r && r->pageLayout() == 0 ? 1 : 0);
    const bool epub = r && !r->isPdf();
    setEpubShown(epub);
    // The rows' positions depend on what setEpubShown has just hidden or shown.
    view()->setNeedsLayout();
    refreshSizeButtons();
    const auto [font, segment] = fontAndSpacing(r ? r->epubFontName() : QString());
    // Kept for the tick in the table and for lineHeightChanged, which builds the new name from it.
    m_currentFont = font;
    m_lineHeight->setSelectedSegmentIndex(segment);
    if (epub) {
        // Has to follow setEpubShown, which would show the table again.
        if (m_host && m_host->rootHeight() <= kLowRoot)
            m_fontTableView->setHidden(true);
        else
            m_fontTableView->reloadData();
    }
    applyColours();
}

void CvUIBookStyleController::refreshSizeButtons()
{
    const std::shared_ptr<BookViewController> r = reader();
    // Without a reader the smallest size is assumed: the smaller button is off and the larger one
    // on.
    const int size = r ? r->epubFontSize() : kSizes.first();
    m_smallFontBtn->setEnabled(size > kSizes.first());
    m_largeFontBtn->setEnabled(size < kSizes.last());
}

// Colours are read from the theme at each appearance; nothing here keeps them.
void CvUIBookStyleController::applyColours()
{
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    const QColor disabled = toQColor(InterfaceTheme::defaultDisableColor());
    const QColor pressed
        = toQColor(RgbaColor::mix(InterfaceTheme::defaultTintColor(), RgbaColor::white(), 0.7));
    for (ui::Button *b : { m_settingBtn.get(), m_smallFontBtn.get(), m_largeFontBtn.get() }) {
        b->setTitleColor(tint, ui::ControlStateNormal);
        b->setTitleColor(disabled, ui::ControlStateDisabled);
        b->setTitleColor(pressed, ui::ControlStateHighlighted);
    }
    const QColor text = toQColor(InterfaceTheme::defaultTextColor());
    for (ui::Label *l : { m_themePrompt.get(), m_viewPrompt.get(), m_lineHeightPrompt.get() })
        l->setTextColor(text);
}

// ---- The actions ---------------------------------------------------------------------------------------

void CvUIBookStyleController::smallFont()
{
    const std::shared_ptr<BookViewController> r = reader();
    if (!r)
        return;
    m_host->bringBookIntoView();
    // Whatever the step does, a larger size is then available: the result is below the old size,
    // or the old size was already at or below the smallest.
    m_largeFontBtn->setEnabled(true);
    const std::optional<int> size = smallerSize(r->epubFontSize());
    if (size)
        r->setEpubFontSize(*size);
    // From 108 the step lands on 100, the first entry, and turns the button off. It also goes off
    // when there was no step to take.
    if (!size || *size == kSizes.first())
        m_smallFontBtn->setEnabled(false);
}

void CvUIBookStyleController::largeFont()
{
    const std::shared_ptr<BookViewController> r = reader();
    if (!r)
        return;
    m_host->bringBookIntoView();
    // The mirror of smallFont: after a step up, or at the top of the list, a smaller size exists.
    m_smallFontBtn->setEnabled(true);
    const std::optional<int> size = largerSize(r->epubFontSize());
    if (size)
        r->setEpubFontSize(*size);
    // From 160 the step lands on 180, the last entry, and the button goes off.
    if (!size || *size == kSizes.last())
        m_largeFontBtn->setEnabled(false);
}

void CvUIBookStyleController::chooseFont(int row)
{
    const std::shared_ptr<BookViewController> r = reader();
    if (!r || row < 0 || row >= kFonts.size())
        return;
    m_host->bringBookIntoView();
    // Set before reloadData, which moves the tick by comparing each row with it.
    m_currentFont = kFonts.at(row);
    // Goes through withFont so that the chosen line spacing survives: Menlo-Regular turns
    // "Georgia|1.200000" into "Menlo-Regular|1.200000".
    r->setEpubFontName(withFont(r->epubFontName(), m_currentFont));
    m_fontTableView->reloadData();
}

void CvUIBookStyleController::lineHeightChanged(int segment)
{
    // Rebuilds the whole name from the font and the segment, so an older factor is dropped and not
    // added to.
    if (const std::shared_ptr<BookViewController> r = reader())
        r->setEpubFontName(fontNameWithSpacing(m_currentFont, segment));
}

void CvUIBookStyleController::pageLayoutChanged()
{
    if (!m_host)
        return;
    m_host->bringBookIntoView();
    // The selected segment is not read: each reader of the pane is told to change its own
    // direction.
    for (const std::shared_ptr<BookViewController> &r : m_host->paneReaders())
        r->layout().transLayoutDir();
    // Asked after the loop, so the message names the layout the active reader has by then.
    const std::shared_ptr<BookViewController> r = reader();
    m_host->showPaneMessage(localized(r && r->pageLayout() != 0 ? "BookDirHorizon" : "BookDirVertical"));
}

void CvUIBookStyleController::themeChanged(int segment)
{
    // Ignores an index without a theme, such as -1 for no selection.
    if (segment >= 0 && segment < kThemes.size())
        InterfaceTheme::setCurrentTheme(kThemes.at(segment), static_cast<const void *>(this));
}

void CvUIBookStyleController::moreSettings()
{
    if (m_host)
        m_host->openGeneralPreferences();
}

// ---- The font table -------------------------------------------------------------------------------------

int CvUIBookStyleController::numberOfRowsInSection(ui::TableView *, int)
{
    return int(kFonts.size());
}

std::shared_ptr<ui::TableViewCell> CvUIBookStyleController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    std::shared_ptr<ui::TableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(kCellId);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCellId);
    // value() gives an empty string for a row outside the list, where at() would assert.
    const QString font = kFonts.value(indexPath.row);
    cell->textLabel()->setText(font);
    cell->textLabel()->setFont(ui::Font::fontWithNameOrSystem(font, 16));
    cell->textLabel()->setNumberOfLines(0);
    // Set both ways because a reused cell may still carry the tick of another row. A book font
    // outside kFonts leaves every row without one.
    cell->setAccessoryType(font == m_currentFont ? ui::TableViewCell::AccessoryType::Checkmark
                                                 : ui::TableViewCell::AccessoryType::None);
    return cell;
}

std::optional<qreal> CvUIBookStyleController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &)
{
    return kRowHeight;
}

void CvUIBookStyleController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    chooseFont(indexPath.row);
}
