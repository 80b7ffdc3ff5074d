#pragma once
// The General pane of the preferences window: theme, excerpt and note fonts, speech speed, note
// margin width, title case, links and numbers on the page, notes inside EPUB pages, the menu after
// a new highlight, source addresses on dragged content, straight lines and forced English.
//
// The pane keeps no copy of any setting. Every getter reads its user default; every setter writes
// it at once and then tells the running panes with the notification its readers observe (table in
// GeneralPreferenceController.cpp). The controls show the getters' answers each time the pane is
// about to show and after each change, so a value changed elsewhere (the note line's width) shows
// the next time the pane is drawn. An index outside its table stores nothing and still posts.
//
// Forced English takes effect at the next start: changing it shows the restart alert, whose
// button quits through the application's normal termination (the store is saved first).
// Thread contract: main thread only.
#include "app/PreferencePane.h"
#include "app/RestartAlert.h"

#include <functional>
#include <memory>

class BookViewController;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class PreferenceSection;
class QLabel;
class QMessageBox;

class GeneralPreferenceController : public PreferencePane
{
    Q_OBJECT
public:
    struct Services
    {
        // The active document reader, null when no document is open.
        std::function<BookViewController *()> activeReader;
        // Ends the application through its normal termination.
        std::function<void()> quit;
    };

    explicit GeneralPreferenceController(Services services, QWidget *parent = nullptr);
    ~GeneralPreferenceController() override;

    // ---- Settings (getter reads, setter writes and posts) ------------------------------------
    int displayTheme() const;
    void setDisplayTheme(int index);
    int highlightFont() const;
    void setHighlightFont(int index);
    int noteFont() const;
    void setNoteFont(int index);
    int speechSpeedIndex() const;
    void setSpeechSpeedIndex(int index);
    bool titleUppercase() const;
    void setTitleUppercase(bool on);
    bool linksOnMargin() const;
    void setLinksOnMargin(bool on);
    bool numbersOnPage() const;
    void setNumbersOnPage(bool on);
    bool embeddingNotes() const;
    void setEmbeddingNotes(bool on);
    bool attachSourceUrl() const;
    void setAttachSourceUrl(bool on);
    bool drawVerticalStraightLine() const;
    void setDrawVerticalStraightLine(bool on);
    bool popupMenuOnNewHighlight() const;
    void setPopupMenuOnNewHighlight(bool on);
    // 0, 1, 2 for 160, 300, 450 points; -1 (no choice) for any other stored width.
    int marginSizeIndex() const;
    void setMarginSizeIndex(int index);
    bool forceEnglish() const;
    void setForceEnglish(bool on);

    // Sets the texts of the controls (they follow the string tables of this run) and shows the
    // settings' current values.
    void viewWillAppear();
    // The restart alert showing now, or null.
    QMessageBox *restartAlert() const { return m_restart.current(); }

    // Controls, for the window's tests and the desktop check (owned by the pane).
    QButtonGroup *themeGroup() const { return m_theme; }
    QButtonGroup *highlightFontGroup() const { return m_highlightFont; }
    QButtonGroup *noteFontGroup() const { return m_noteFont; }
    QButtonGroup *speechSpeedBtn() const { return m_speechSpeed; }
    QButtonGroup *marginGroup() const { return m_margin; }
    QCheckBox *forceEnglishBtn() const { return m_forceEnglishBtn; }
    QCheckBox *linksOnMarginBtn() const { return m_linksBtn; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *addRadioGroup(
        PreferenceSection *box, int count, void (GeneralPreferenceController::*setter)(int));
    QCheckBox *addCheckBox(PreferenceSection *box, void (GeneralPreferenceController::*setter)(bool));
    // Shows the getters' answers in the controls.
    void showValues();

    Services m_services;
    RestartAlert m_restart;
    PreferenceSection *m_themeBox = nullptr, *m_highlightFontBox = nullptr, *m_noteFontBox = nullptr,
                      *m_marginBox = nullptr, *m_speechBox = nullptr, *m_miscBox = nullptr;
    QButtonGroup *m_theme = nullptr, *m_highlightFont = nullptr, *m_noteFont = nullptr, *m_margin = nullptr,
                 *m_speechSpeed = nullptr;
    QLabel *m_speechLabel = nullptr, *m_miscLabel = nullptr;
    QCheckBox *m_titleUppercaseBtn = nullptr, *m_linksBtn = nullptr, *m_numbersBtn = nullptr,
              *m_embeddingBtn = nullptr, *m_attachSourceUrlBtn = nullptr, *m_drawVerticalLineBtn = nullptr,
              *m_popupMenuBtn = nullptr, *m_forceEnglishBtn = nullptr;
};
