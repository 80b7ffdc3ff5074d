/*
 * Builds a settings pane of radio groups and check boxes and ties each control to a setter through
 * a member function pointer. A click runs the setter, which writes the user default first and then
 * saves the store, posts a notification, calls the open reader or combines these, so whoever
 * reacts already reads the new value. Showing runs the other way: viewWillAppear sets the texts
 * and showValues copies the getters' answers into the controls without triggering a setter. Radio
 * button ids double as indexes into the tables below, so tables, button counts and label arrays
 * must stay in step.
 */
#include "app/GeneralPreferenceController.h"

#include "app/AppNotifications.h"
#include "app/PreferenceSection.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "reader/BookViewController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// Settings, their user defaults and what each change announces:
//   displayTheme            corvane_uitheme "Default".."Green"        RefreshTheme, RefreshHomeWebView
//   highlightFont           corvane_highlightfont (4 names)            RefreshHomeWebView, RefreshTheme
//   noteFont                corvane_notefont (6 names, default 1)      RefreshHomeWebView, RefreshTheme
//   speechSpeedIndex        corvane_speechspeedindex (integer)         saved to disk
//   titleUppercase          corvane_nouppercasetitle (negated)         RefreshTheme
//   linksOnMargin           corvane_hidelinks (negated)                the reader's note line, 0.2 s
//   numbersOnPage           corvane_hidenumberonbook (negated)         ReloadDigestNotes
//   embeddingNotes          corvane_epubembedded                       RefreshAfterDBChange {topicid}
//   attachSourceUrl         corvane_dragsourceurl                      saved to disk
//   drawVerticalStraightLine corvane_verticallineenable                saved to disk
//   popupMenuOnNewHighlight corvane_nomenuonnewhighlight (negated)     saved to disk
//   marginSizeIndex         corvane_notelinewidth 160/300/450 (float)  saved; SwitchNoteLine
//   forceEnglish            corvane_forceenglish                       saved; restart alert
// Font names are stored as written here; readers map them to installed fonts.

namespace {

// The key strings are the link to values saved earlier: after a rename the old value is no longer
// found and the setting reads as unset.
const QString kHighlightFontKey = QStringLiteral("corvane_highlightfont");
const QString kNoteFontKey = QStringLiteral("corvane_notefont");
const QString kSpeechSpeedKey = QStringLiteral("corvane_speechspeedindex");
// Keys that name the "off" state are written with !on and read through negatedFlag; both sides
// must keep the negation or the check box shows the opposite of what was chosen.
const QString kNoUppercaseTitleKey = QStringLiteral("corvane_nouppercasetitle");
const QString kHideLinksKey = QStringLiteral("corvane_hidelinks");
const QString kHideNumbersKey = QStringLiteral("corvane_hidenumberonbook");
const QString kEpubEmbeddedKey = QStringLiteral("corvane_epubembedded");
const QString kDragSourceUrlKey = QStringLiteral("corvane_dragsourceurl");
const QString kVerticalLineKey = QStringLiteral("corvane_verticallineenable");
const QString kNoMenuOnHighlightKey = QStringLiteral("corvane_nomenuonnewhighlight");
const QString kNoteLineWidthKey = QStringLiteral("corvane_notelinewidth");
const QString kForceEnglishKey = QStringLiteral("corvane_forceenglish");

// The position in the list is the button id, but the name is what gets stored. Reordering
// therefore moves the buttons and keeps a saved choice, while removing a name sends those who
// chose it back to the fallback. "Menlo-Regular" is index 2 here and 4 in kNoteFonts.
const QStringList kHighlightFonts { QStringLiteral("Georgia"), QStringLiteral("HelveticaNeue"),
    QStringLiteral("Menlo-Regular"), QStringLiteral("Courier") };
const QStringList kNoteFonts { QStringLiteral("Noteworthy-Bold"), QStringLiteral("Helvetica"),
    QStringLiteral("MarkerFelt-Wide"), QStringLiteral("ChalkboardSE-Regular"),
    QStringLiteral("Menlo-Regular"), QStringLiteral("Courier") };
// An index into kNoteFonts, now "Helvetica"; it has to move along if that list is reordered.
constexpr int kNoteFontDefault = 1;
// Whole numbers, which floating point holds exactly, so marginSizeIndex can compare with ==. After
// a width is edited here, a value stored under the old number matches no entry and no button is
// selected.
constexpr double kMarginWidths[] = { 160, 300, 450 };
// An index, not a width: entry 1 is 300.
constexpr int kMarginDefault = 1;
// The reader redraws its note line this long after links were switched.
constexpr double kNotelineRefreshDelay = 0.2;

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// The index of the stored name in `table`, or `fallback` for anything else (unset included).
int storedIndex(const QString &key, const QStringList &table, int fallback)
{
    // The type is checked before the lookup so that only a real string can match; a number or
    // other value left under the key counts as unset instead of being converted to text.
    const QVariant stored = defaults().objectForKey(key);
    const int index = stored.typeId() == QMetaType::QString ? table.indexOf(stored.toString()) : -1;
    return index >= 0 ? index : fallback;
}

// Stores the name at `index`; an index outside the table stores nothing.
void storeIndex(const QString &key, const QStringList &table, int index)
{
    // With the four highlight fonts, index 4 or -1 leaves the earlier stored name in place, and
    // the getter goes on returning it.
    if (index >= 0 && index < table.size())
        defaults().setObject(table.at(index), key);
}

// A boolean whose key names the "off" state; unset reads as on.
bool negatedFlag(const QString &key)
{
    // An unset key reads as false here, which the negation turns into "on"; that is how these
    // settings start enabled without any default being registered in this code.
    return !defaults().boolForKey(key);
}

void post(const QString &name, QObject *sender, const QVariantMap &info = {})
{
    fnd::NotificationCenter::defaultCenter().post(name, sender, info);
}

} // namespace

// Creates all boxes, groups and check boxes before the first viewWillAppear, which dereferences
// every one of them. No control has a text until that call, so a new control needs both its
// creation here and its text there.
GeneralPreferenceController::GeneralPreferenceController(Services services, QWidget *parent)
    : PreferencePane(QStringLiteral("GeneralPreference"), QStringLiteral("preferences-system"),
        QStyle::SP_ComputerIcon, localized("General"), parent)
    , m_services(std::move(services))
{
    auto *grid = new QGridLayout(this);
    auto box = [this](const char *name) { return PreferenceSection::named(this, name); };
    m_themeBox = box("themeBox");
    m_highlightFontBox = box("highlightFontBox");
    m_noteFontBox = box("noteFontBox");
    m_marginBox = box("marginBox");
    m_speechBox = box("speechBox");
    m_miscBox = box("miscBox");

    // The number of buttons is fixed here, while viewWillAppear asks for the theme names again;
    // the two lists must have the same length, or button(i) there returns null.
    m_theme = addRadioGroup(
        m_themeBox, int(InterfaceTheme::themeNames().size()), &GeneralPreferenceController::setDisplayTheme);
    m_highlightFont = addRadioGroup(
        m_highlightFontBox, int(kHighlightFonts.size()), &GeneralPreferenceController::setHighlightFont);
    m_noteFont
        = addRadioGroup(m_noteFontBox, int(kNoteFonts.size()), &GeneralPreferenceController::setNoteFont);
    m_margin = addRadioGroup(
        m_marginBox, int(std::size(kMarginWidths)), &GeneralPreferenceController::setMarginSizeIndex);
    m_speechLabel = new QLabel(m_speechBox);
    m_speechLabel->setObjectName(QStringLiteral("speechLabel"));
    m_speechBox->layout()->addWidget(m_speechLabel);
    // The 4 must equal the number of entries in the speeds array of viewWillAppear: a fifth label
    // there would ask for button(4), which does not exist.
    m_speechSpeed = addRadioGroup(m_speechBox, 4, &GeneralPreferenceController::setSpeechSpeedIndex);

    m_miscLabel = new QLabel(m_miscBox);
    m_miscLabel->setObjectName(QStringLiteral("miscLabel"));
    m_miscBox->layout()->addWidget(m_miscLabel);
    m_titleUppercaseBtn = addCheckBox(m_miscBox, &GeneralPreferenceController::setTitleUppercase);
    m_linksBtn = addCheckBox(m_miscBox, &GeneralPreferenceController::setLinksOnMargin);
    m_numbersBtn = addCheckBox(m_miscBox, &GeneralPreferenceController::setNumbersOnPage);
    m_embeddingBtn = addCheckBox(m_miscBox, &GeneralPreferenceController::setEmbeddingNotes);
    m_popupMenuBtn = addCheckBox(m_miscBox, &GeneralPreferenceController::setPopupMenuOnNewHighlight);
    m_attachSourceUrlBtn = addCheckBox(m_miscBox, &GeneralPreferenceController::setAttachSourceUrl);
    m_drawVerticalLineBtn = addCheckBox(m_miscBox, &GeneralPreferenceController::setDrawVerticalStraightLine);
    m_forceEnglishBtn = addCheckBox(m_miscBox, &GeneralPreferenceController::setForceEnglish);
    // Lookups by object name go by these strings, and some differ from the member names:
    // m_linksBtn is "linksOnMarginBtn" and m_embeddingBtn is "embeddingNotesBtn".
    m_titleUppercaseBtn->setObjectName(QStringLiteral("titleUppercaseBtn"));
    m_linksBtn->setObjectName(QStringLiteral("linksOnMarginBtn"));
    m_numbersBtn->setObjectName(QStringLiteral("numbersOnPageBtn"));
    m_embeddingBtn->setObjectName(QStringLiteral("embeddingNotesBtn"));
    m_popupMenuBtn->setObjectName(QStringLiteral("popupMenuBtn"));
    m_attachSourceUrlBtn->setObjectName(QStringLiteral("attachSourceUrlBtn"));
    m_drawVerticalLineBtn->setObjectName(QStringLiteral("drawVerticalLineBtn"));
    m_forceEnglishBtn->setObjectName(QStringLiteral("forceEnglishBtn"));

    grid->addWidget(m_themeBox, 0, 0);
    grid->addWidget(m_highlightFontBox, 0, 1);
    grid->addWidget(m_noteFontBox, 0, 2);
    grid->addWidget(m_marginBox, 1, 0);
    grid->addWidget(m_speechBox, 1, 1);
    grid->addWidget(m_miscBox, 1, 2);
    grid->setRowStretch(2, 1); // a taller window leaves its room below the controls
    // Has to stay last, since it touches every control made above.
    viewWillAppear();
}

GeneralPreferenceController::~GeneralPreferenceController() = default;

// Makes `count` radio buttons with ids 0 to count - 1 and routes a click on any of them to
// `setter` with its id. The group and the buttons are children of `box`, which deletes them. A new
// QButtonGroup is exclusive, and showValues relies on that.
QButtonGroup *GeneralPreferenceController::addRadioGroup(
    PreferenceSection *box, int count, void (GeneralPreferenceController::*setter)(int))
{
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < count; ++i) {
        auto *radio = new QRadioButton(box);
        box->layout()->addWidget(radio);
        // The id is given explicitly because QButtonGroup would otherwise assign negative ids,
        // which match no table index.
        group->addButton(radio, i);
    }
    // Clicks only: showing a value must not write it back.
    connect(group, &QButtonGroup::idClicked, this, [this, setter](int id) { (this->*setter)(id); });
    return group;
}

QCheckBox *GeneralPreferenceController::addCheckBox(
    PreferenceSection *box, void (GeneralPreferenceController::*setter)(bool))
{
    auto *check = new QCheckBox(box);
    box->layout()->addWidget(check);
    // clicked is not emitted by setChecked, but toggled would be: showValues would then write
    // flags back while merely displaying them, and a changed forced English box would bring up the
    // restart alert.
    connect(check, &QCheckBox::clicked, this, [this, setter](bool on) { (this->*setter)(on); });
    return check;
}

// Refreshes before the base class handles the event, so the pane is never painted with values from
// its last showing. Qt also sends this event when a minimised window is restored, so it may run
// many times.
void GeneralPreferenceController::showEvent(QShowEvent *event)
{
    viewWillAppear();
    PreferencePane::showEvent(event);
}

// Safe to repeat, as it only overwrites texts and check states. Each loop expects the group to
// hold at least as many buttons as it has labels.
void GeneralPreferenceController::viewWillAppear()
{
    m_themeBox->setTitle(localized("Theme"));
    const QStringList themes = InterfaceTheme::themeNames();
    // The string key is "Theme" plus the stored name, so "Green" looks up "ThemeGreen"; a new
    // theme needs such an entry. The temporary Latin-1 bytes live until the end of the whole
    // statement, long enough for localized() to read them.
    for (int i = 0; i < themes.size(); ++i)
        m_theme->button(i)->setText(localized(("Theme" + themes.at(i)).toLatin1().constData()));
    m_highlightFontBox->setTitle(localized("Excerpt Font"));
    for (int i = 0; i < kHighlightFonts.size(); ++i)
        m_highlightFont->button(i)->setText(kHighlightFonts.at(i));
    m_noteFontBox->setTitle(localized("Note Font"));
    for (int i = 0; i < kNoteFonts.size(); ++i)
        m_noteFont->button(i)->setText(kNoteFonts.at(i));
    m_marginBox->setTitle(localized("Note Margin Width"));
    // Listed in the order of kMarginWidths: narrow is 160, medium 300, wide 450. The macro only
    // marks the literals for the translation tools, which could not find them through
    // localized(widths[i]).
    const char *widths[] = { QT_TRANSLATE_NOOP("Localizable", "MarginNarrow"),
        QT_TRANSLATE_NOOP("Localizable", "MarginMedium"), QT_TRANSLATE_NOOP("Localizable", "MarginWide") };
    for (int i = 0; i < int(std::size(widths)); ++i)
        m_margin->button(i)->setText(localized(widths[i]));
    // This box has no title of its own; m_speechLabel inside it serves as the heading.
    m_speechBox->setTitle({});
    m_speechLabel->setText(localized("Speech Speed"));
    // The order is part of the stored data: speech speed is saved as a number, not a name, so
    // swapping two entries would change what an existing choice means.
    const char *speeds[]
        = { QT_TRANSLATE_NOOP("Localizable", "Default"), QT_TRANSLATE_NOOP("Localizable", "Slow"),
              QT_TRANSLATE_NOOP("Localizable", "Fast"), QT_TRANSLATE_NOOP("Localizable", "Very fast") };
    for (int i = 0; i < int(std::size(speeds)); ++i)
        m_speechSpeed->button(i)->setText(localized(speeds[i]));
    m_miscLabel->setText(localized("Misc"));
    m_titleUppercaseBtn->setText(localized("Uppercase titles"));
    m_linksBtn->setText(localized("Show links on the margin"));
    m_numbersBtn->setText(localized("Show note numbers on the page"));
    m_embeddingBtn->setText(localized("Show notes inside EPUB pages"));
    m_popupMenuBtn->setText(localized("Show the menu after a new highlight"));
    m_attachSourceUrlBtn->setText(localized("Attach source URL on dragging"));
    m_drawVerticalLineBtn->setText(localized("Support vertical straight line"));
    m_forceEnglishBtn->setText(localized("Force language to English"));
    showValues();
}

// Copies the getters' answers into the controls. setChecked emits neither idClicked nor clicked,
// so the setters that end by calling this are not entered again.
void GeneralPreferenceController::showValues()
{
    // Selects the button with this id, or none when the group lacks it. A stored margin width of
    // 200 gives index -1, and the margin group then shows no choice instead of a wrong one.
    auto select = [](QButtonGroup *group, int index) {
        if (QAbstractButton *b = group->button(index)) {
            b->setChecked(true);
            return;
        }
        // No choice: an exclusive group cannot clear its checked button, so clear it while the
        // group is briefly not exclusive.
        group->setExclusive(false);
        for (QAbstractButton *b : group->buttons())
            b->setChecked(false);
        // Must be restored, or later clicks could leave several buttons of the group checked
        // together.
        group->setExclusive(true);
    };
    select(m_theme, displayTheme());
    select(m_highlightFont, highlightFont());
    select(m_noteFont, noteFont());
    select(m_margin, marginSizeIndex());
    select(m_speechSpeed, speechSpeedIndex());
    m_titleUppercaseBtn->setChecked(titleUppercase());
    m_linksBtn->setChecked(linksOnMargin());
    m_numbersBtn->setChecked(numbersOnPage());
    m_embeddingBtn->setChecked(embeddingNotes());
    m_popupMenuBtn->setChecked(popupMenuOnNewHighlight());
    m_attachSourceUrlBtn->setChecked(attachSourceUrl());
    m_drawVerticalLineBtn->setChecked(drawVerticalStraightLine());
    m_forceEnglishBtn->setChecked(forceEnglish());
}

// ---- Settings -----------------------------------------------------------------------------------

int GeneralPreferenceController::displayTheme() const
{
    // Unset or unknown names give index 0. The key belongs to InterfaceTheme, so the pane and the
    // theme code share one stored value.
    return storedIndex(InterfaceTheme::kThemeKey, InterfaceTheme::themeNames(), 0);
}

// Stores the name before posting, so observers that read the default see the new theme. The
// closing showValues puts the button right when the index was out of range and nothing was stored.
void GeneralPreferenceController::setDisplayTheme(int index)
{
    storeIndex(InterfaceTheme::kThemeKey, InterfaceTheme::themeNames(), index);
    post(InterfaceTheme::kRefreshThemeName, this);
    post(notif::kRefreshHomeWebView, this);
    showValues();
}

int GeneralPreferenceController::highlightFont() const
{
    return storedIndex(kHighlightFontKey, kHighlightFonts, 0);
}

// Both notifications go out even if the index stored nothing; observers then just refresh with the
// old font.
void GeneralPreferenceController::setHighlightFont(int index)
{
    storeIndex(kHighlightFontKey, kHighlightFonts, index);
    post(notif::kRefreshHomeWebView, this);
    post(InterfaceTheme::kRefreshThemeName, this);
    showValues();
}

// Differs from highlightFont in its fallback, which is the second entry of the table, not the
// first.
int GeneralPreferenceController::noteFont() const
{
    return storedIndex(kNoteFontKey, kNoteFonts, kNoteFontDefault);
}

void GeneralPreferenceController::setNoteFont(int index)
{
    storeIndex(kNoteFontKey, kNoteFonts, index);
    post(notif::kRefreshHomeWebView, this);
    post(InterfaceTheme::kRefreshThemeName, this);
    showValues();
}

// Returned without a range check: a stored number outside 0 to 3 reaches the caller as it is and
// leaves the radio group without a selection.
int GeneralPreferenceController::speechSpeedIndex() const
{
    return int(defaults().integerForKey(kSpeechSpeedKey));
}

void GeneralPreferenceController::setSpeechSpeedIndex(int index)
{
    // The readers interpret the index (Default, Slow, Fast, Very fast); it is stored as chosen.
    defaults().setInteger(index, kSpeechSpeedKey);
    // Nothing is posted for this setting, so a reader learns of the new speed when it next reads
    // the key.
    defaults().synchronize();
}

bool GeneralPreferenceController::titleUppercase() const
{
    return negatedFlag(kNoUppercaseTitleKey);
}

// Unticking passes false, which stores true under the "no uppercase" key; titleUppercase negates
// it again and returns false.
void GeneralPreferenceController::setTitleUppercase(bool on)
{
    defaults().setBool(!on, kNoUppercaseTitleKey);
    post(InterfaceTheme::kRefreshThemeName, this);
}

bool GeneralPreferenceController::linksOnMargin() const
{
    return negatedFlag(kHideLinksKey);
}

void GeneralPreferenceController::setLinksOnMargin(bool on)
{
    defaults().setBool(!on, kHideLinksKey);
    // Two things can be absent: the callback itself, and calling an empty std::function would
    // throw, or an open reader. In both cases the choice is stored and there is nothing to redraw.
    if (BookViewController *reader = m_services.activeReader ? m_services.activeReader() : nullptr)
        reader->refreshNotelineAsync({}, kNotelineRefreshDelay);
}

bool GeneralPreferenceController::numbersOnPage() const
{
    return negatedFlag(kHideNumbersKey);
}

void GeneralPreferenceController::setNumbersOnPage(bool on)
{
    defaults().setBool(!on, kHideNumbersKey);
    post(notif::kReloadDigestNotes, this);
}

bool GeneralPreferenceController::embeddingNotes() const
{
    return defaults().boolForKey(kEpubEmbeddedKey);
}

// Stored without negation, so an unset key means the notes are not embedded.
void GeneralPreferenceController::setEmbeddingNotes(bool on)
{
    defaults().setBool(on, kEpubEmbeddedKey);
    QVariantMap info;
    // "topicid" is added only when a reader is open. Otherwise the notification goes out with an
    // empty map, so observers cannot count on the key being there.
    if (BookViewController *reader = m_services.activeReader ? m_services.activeReader() : nullptr)
        info.insert(QStringLiteral("topicid"), reader->currTopicId());
    post(notif::kRefreshAfterDBChange, this, info);
}

bool GeneralPreferenceController::attachSourceUrl() const
{
    return defaults().boolForKey(kDragSourceUrlKey);
}

// Saves at once and posts nothing, like the vertical line and popup menu setters below; the new
// value counts from the next time the default is read.
void GeneralPreferenceController::setAttachSourceUrl(bool on)
{
    defaults().setBool(on, kDragSourceUrlKey);
    defaults().synchronize();
}

bool GeneralPreferenceController::drawVerticalStraightLine() const
{
    return defaults().boolForKey(kVerticalLineKey);
}

void GeneralPreferenceController::setDrawVerticalStraightLine(bool on)
{
    defaults().setBool(on, kVerticalLineKey);
    defaults().synchronize();
}

bool GeneralPreferenceController::popupMenuOnNewHighlight() const
{
    return negatedFlag(kNoMenuOnHighlightKey);
}

// Ticking the box stores false under the "no menu" key, the same inversion as for titles, links
// and numbers.
void GeneralPreferenceController::setPopupMenuOnNewHighlight(bool on)
{
    defaults().setBool(!on, kNoMenuOnHighlightKey);
    defaults().synchronize();
}

int GeneralPreferenceController::marginSizeIndex() const
{
    // Asks for the raw object first because unset and unknown widths need different answers: unset
    // gives the default index 1, while a stored 200 gives -1.
    const QVariant stored = defaults().objectForKey(kNoteLineWidthKey);
    if (!stored.isValid())
        return kMarginDefault;
    const double width = defaults().doubleForKey(kNoteLineWidthKey);
    for (int i = 0; i < int(std::size(kMarginWidths)); ++i) {
        if (width == kMarginWidths[i]) // exact: the three widths are stored as written
            return i;
    }
    return -1;
}

// Turns the index into a width: 2 stores 450, which marginSizeIndex finds again as index 2 when
// showValues runs. An index outside the table skips only the write; saving, posting and refreshing
// still happen.
void GeneralPreferenceController::setMarginSizeIndex(int index)
{
    if (index >= 0 && index < int(std::size(kMarginWidths)))
        defaults().setDouble(kMarginWidths[index], kNoteLineWidthKey);
    defaults().synchronize();
    post(notif::kSwitchNoteLine, this, { { QStringLiteral("refreshmargin"), 1.0 } });
    showValues();
}

bool GeneralPreferenceController::forceEnglish() const
{
    return defaults().boolForKey(kForceEnglishKey);
}

// Writes and saves before the alert opens, so the choice is already kept however the alert is
// closed. The quit callback is handed over and not called here.
void GeneralPreferenceController::setForceEnglish(bool on)
{
    defaults().setBool(on, kForceEnglishKey);
    defaults().synchronize();
    // The change applies at the next start. Ending the process here at once would lose unsaved
    // notes and leave the running mark set (the next start would take it for a crash), so the
    // alert quits through the normal termination.
    m_restart.show(window(), m_services.quit);
}
