/*
 * Builds the rows of labels and switches in code and moves their values to and from one archived
 * dictionary. loadView() creates the controls; viewDidLoad() then gives them their texts and lets
 * the derived screen set the switches through loadOptions(). Later a changed switch reaches the
 * derived screen's optionSwitch(), which uses setRowActive() and store(). Row numbers tie it
 * together: the same index finds the key, the label and the switch, so the key list must have an
 * entry for each of the kRows rows.
 */
#include "exchange/ExportOptionsScreen.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/RgbaColor.h"
#include "base/views/CvThemeColors.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"

#include <algorithm>

namespace {

// Measures for the view at its initial 300 x 420. The x positions and widths are also the
// reference from which viewDidLayoutSubviews() works out the gaps it keeps at other widths.
struct Style
{
    QSizeF view { 300, 420 };
    qreal labelX = 20;
    qreal labelWidth = 180;
    qreal labelHeight = 41;
    qreal labelFont = 17;
    qreal rowStep = 60;
    qreal switchX = 224;
    qreal switchTop = 64;
    QSizeF switchSize { 62, 31 };
    QRectF button { 0, 356, 300, 44 };
    QColor buttonTitle = QColor::fromRgbF(0, 122 / 255.0, 1, 1);
    QColor inactiveLabel = QColor(Qt::lightGray);
};

const Style kStyle;

} // namespace

ExportOptionsScreen::ExportOptionsScreen(const QString &settingKey, const QStringList &keys, qreal labelTop)
    : m_settingKey(settingKey)
    , m_keys(keys)
    , m_labelTop(labelTop)
{
}

void ExportOptionsScreen::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(QPointF(), kStyle.view));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    for (int row = 0; row < kRows; ++row) {
        auto label = std::make_shared<ui::Label>(
            QRectF(kStyle.labelX, m_labelTop + row * kStyle.rowStep, kStyle.labelWidth, kStyle.labelHeight));
        label->setFont(ui::Font::systemFont(kStyle.labelFont));
        label->setNumberOfLines(0);
        label->setLineBreakMode(ui::LineBreakMode::WordWrap);
        label->setBackgroundColor(Qt::transparent);
        root->addSubview(label);
        m_labels[row] = label;

        auto toggle = std::make_shared<ui::Switch>(
            QRectF(QPointF(kStyle.switchX, kStyle.switchTop + row * kStyle.rowStep), kStyle.switchSize));
        // The closure holds a plain pointer because it is kept by the switch itself; a shared
        // pointer there would keep the switch alive for good.
        ui::Switch *sender = toggle.get();
        toggle->addTarget([this, sender](ui::Control &, ui::Event *) { optionSwitch(*sender); },
            ui::ControlEventValueChanged);
        root->addSubview(toggle);
        m_switches[row] = toggle;
    }
    m_button = ui::Button::buttonWithType(ui::Button::ButtonType::System);
    m_button->setFrame(kStyle.button);
    m_button->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_button->setTitleColor(kStyle.buttonTitle, ui::ControlStateNormal);
    ui::Button *button = m_button.get();
    m_button->addTarget(
        [this, button](ui::Control &, ui::Event *) { exportTapped(button); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_button);
    setView(root);
}

void ExportOptionsScreen::viewDidLayoutSubviews()
{
    // Labels take the width the switches leave; switches keep their distance to the right edge.
    const qreal width = view()->bounds().width();
    // The distance from a switch's left side to the view's right edge: 300 - 224 = 76.
    const qreal right = kStyle.view.width() - kStyle.switchX;
    for (int row = 0; row < kRows; ++row) {
        QRectF label = m_labels[row]->frame();
        // The gap between label and switch is 224 - 20 - 180 = 24. A view 400 wide gives 400 - 76
        // - 24 - 20 = 280 for the label and puts the switch at 324; below 120 the label's width
        // stays at 0 instead of turning negative.
        label.setWidth(std::max<qreal>(
            0, width - right - (kStyle.switchX - kStyle.labelX - kStyle.labelWidth) - kStyle.labelX));
        m_labels[row]->setFrame(label);
        QRectF toggle = m_switches[row]->frame();
        toggle.moveLeft(width - right);
        m_switches[row]->setFrame(toggle);
    }
}

void ExportOptionsScreen::viewWillAppear(bool)
{
    // Fits the rows to the width the view has by now, before it is seen.
    viewDidLayoutSubviews();
}

void ExportOptionsScreen::viewDidLoad()
{
    const QColor text = toQColor(InterfaceTheme::defaultTextColor());
    for (int row = 0; row < kRows; ++row) {
        // The dictionary key doubles as the key of the translated text, so renaming one changes
        // both the stored option and the label's lookup.
        const QString text = localized(m_keys.at(row).toUtf8().constData());
        m_labels[row]->setText(text);
        ui::ToolTip::setFor(*m_switches[row], text);
        m_labels[row]->setTextColor(text);
    }
    m_button->setTitle(localized("Save to current folder"), ui::ControlStateNormal);
    // Must come after the loop: loadOptions() may grey a label, and the loop's text colour would
    // undo that.
    loadOptions();
}

QVariantMap ExportOptionsScreen::storedOptions() const
{
    const QByteArray archive = fnd::UserDefaults::standardUserDefaults().dataForKey(m_settingKey);
    if (archive.isEmpty())
        return {};
    const QVariant decoded = fnd::ArchiveCodec::decode(archive);
    // The exact type is checked because toMap() would also convert some other types; whatever is
    // not a map counts as nothing stored.
    return decoded.typeId() == QMetaType::QVariantMap ? decoded.toMap() : QVariantMap();
}

void ExportOptionsScreen::store(const QVariantMap &options) const
{
    // Replaces the whole archive, so callers pass every option; a key left out is lost.
    fnd::UserDefaults::standardUserDefaults().setObject(fnd::ArchiveCodec::encode(options), m_settingKey);
}

void ExportOptionsScreen::setRowActive(int row, bool active)
{
    // Leaves the switch's on or off value alone; callers set that themselves.
    m_switches[row]->setEnabled(active);
    m_labels[row]->setTextColor(active ? toQColor(InterfaceTheme::defaultTextColor()) : kStyle.inactiveLabel);
}
