#pragma once
// The reading style dialog of the reader pane: for an EPUB book the font (a list, each row in its
// own face, the chosen one ticked), the text size (smaller and larger by the size list) and the
// line spacing; for every book the page layout of every reader of the pane and the interface
// theme; a button opens the general preferences. It acts on the active reader through its host.
//
// The EPUB font name keeps the spacing after the font: "Georgia|1.200000"; the factor 1.0 is never
// written. The spacing segments are titled one step above the factors they set.
// Thread contract: main thread only.
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class BookStyleHost;
class BookViewController;
namespace ui {
class Button;
class Label;
class SegmentedControl;
class TableView;
} // namespace ui

class CvUIBookStyleController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate
{
public:
    static inline const QStringList kFonts = { QStringLiteral("Georgia"), QStringLiteral("Charter"),
        QStringLiteral("Palatino"), QStringLiteral("Times New Roman"), QStringLiteral("Helvetica Neue"),
        QStringLiteral("Menlo-Regular"), QStringLiteral("Courier") };
    static inline const QList<int> kSizes = { 100, 108, 116, 126, 140, 160, 180 };
    static inline const QStringList kThemes = { QStringLiteral("Default"), QStringLiteral("Sepia"),
        QStringLiteral("Gray"), QStringLiteral("White"), QStringLiteral("Green") };
    // The factors of the spacing segments 0 to 3 (1.0: none written).
    static inline const QList<double> kSpacings = { 0.8, 1.0, 1.2, 1.5 };
    static constexpr double kRowHeight = 30;

    CvUIBookStyleController();
    ~CvUIBookStyleController() override;

    void setHost(BookStyleHost *host) { m_host = host; }
    // The fonts offered for EPUB books.
    virtual QStringList fontList() const { return kFonts; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // ---- The rules ------------------------------------------------------------------------------
    // The size one step smaller or larger than `current` in the list; nullopt when none is.
    static std::optional<int> smallerSize(int current);
    static std::optional<int> largerSize(int current);
    // The font and the spacing segment an EPUB font name names ("Georgia" and 1 without them).
    static std::pair<QString, int> fontAndSpacing(const QString &epubFontName);
    // The EPUB font name of a font with the spacing of segment `segment`.
    static QString fontNameWithSpacing(const QString &font, int segment);
    // `epubFontName` with its font replaced by `font` (its spacing kept).
    static QString withFont(const QString &epubFontName, const QString &font);

    // ---- The actions -----------------------------------------------------------------------------
    void smallFont();
    void largeFont();
    void chooseFont(int row);
    void lineHeightChanged(int segment);
    void pageLayoutChanged();
    void themeChanged(int segment);
    void moreSettings();

    // The controls, for the pane and tests.
    ui::Button *smallFontBtn() const { return m_smallFontBtn.get(); }
    ui::Button *largeFontBtn() const { return m_largeFontBtn.get(); }
    ui::TableView *fontTableView() const { return m_fontTableView.get(); }
    ui::SegmentedControl *lineHeight() const { return m_lineHeight.get(); }
    ui::SegmentedControl *pageLayout() const { return m_pageLayout.get(); }
    ui::SegmentedControl *uiTheme() const { return m_uiTheme.get(); }
    ui::Button *settingBtn() const { return m_settingBtn.get(); }
    const QString &currentFont() const { return m_currentFont; }

    // ---- The font table ----------------------------------------------------------------------------
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

private:
    std::shared_ptr<BookViewController> reader() const;
    void refreshSizeButtons();
    void applyColours();
    void setEpubShown(bool shown);

    BookStyleHost *m_host = nullptr;
    std::shared_ptr<ui::Button> m_smallFontBtn;
    std::shared_ptr<ui::Button> m_largeFontBtn;
    std::shared_ptr<ui::Button> m_settingBtn;
    std::shared_ptr<ui::TableView> m_fontTableView;
    std::shared_ptr<ui::SegmentedControl> m_pageLayout;
    std::shared_ptr<ui::SegmentedControl> m_uiTheme;
    std::shared_ptr<ui::SegmentedControl> m_lineHeight;
    std::shared_ptr<ui::Label> m_themePrompt;
    std::shared_ptr<ui::Label> m_viewPrompt;
    std::shared_ptr<ui::Label> m_lineHeightPrompt;
    QString m_currentFont = QStringLiteral("Georgia");
};
