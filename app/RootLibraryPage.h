#pragma once
// The library page under the study workspace: the books pane (the shelf background, the search
// bar and the tool bar with its seven buttons), the notes table on its background, the home web
// view over the table's place, the one-point separators and the four status strips round the
// edges.
//
// build() makes the views in the root view at its frame (the interface file's part); finish()
// gives them their provisional layout for the longer side, their colours, pictures and titles.
// layout() places them for a wide (W > H) or tall window by CvRootLayout; refreshTheme() repaints
// them in the current theme. Until build() every view accessor answers null.
// Thread contract: main thread only.
#include <QSizeF>
#include <QUrl>
#include <functional>
#include <memory>

class CvUIWebView;
class CvUIWebViewDelegate;
class DigestTableView;
class NoteTitleEditing;
namespace ui {
class Button;
class View;
}

class RootLibraryPage
{
public:
    // What the bar's buttons with an action of their own do; each one set.
    struct Actions
    {
        std::function<void(ui::View *sender)> addBook; // the import menu
        std::function<void(ui::View *sender)> openSettings; // the preferences window
        std::function<void(ui::View *sender)> openUserGuide; // the user guide menu
        std::function<void(ui::View *sender)> openTags; // the tag tree
    };

    explicit RootLibraryPage(Actions actions);
    ~RootLibraryPage();
    RootLibraryPage(const RootLibraryPage &) = delete;
    RootLibraryPage &operator=(const RootLibraryPage &) = delete;

    // Makes the page's views as subviews of `root`, sized to its frame. Call once.
    void build(ui::View &root);
    // The provisional layout (the root's layout pass replaces it), the separators, the theme's
    // colours and the buttons' pictures and titles. `webObserver` (the root, which outlives the
    // page) hears the home web view's download questions.
    void finish(CvUIWebViewDelegate *webObserver);
    // Places the page in a root of `size`: the books pane, notes table and web view by
    // CvRootLayout, then the pane's own children (the shelf background over the docked tool bar).
    void layout(const QSizeF &size);
    // Repaints the page in the current theme. The top and bottom status strips only when
    // `paintStatusStrips` (while the reader shows, its workspace paints them).
    void refreshTheme(bool paintStatusStrips);

    CvUIWebView *webView() const { return m_webView.get(); }
    // The page the home web view shows and a refresh reloads: the home page until the view
    // navigates elsewhere (only remembered: the page it navigated to is already loading).
    const QUrl &homeURL() const { return m_homeURL; }
    void setHomeURL(const QUrl &url) { m_homeURL = url; }
    DigestTableView *noteTable() const { return m_noteTable.get(); }
    ui::View *tableBackground() const { return m_tableBackground.get(); }
    ui::View *booksPane() const { return m_booksPane.get(); }
    ui::View *shelfBackground() const { return m_shelfBackground.get(); }
    ui::View *searchBar() const { return m_searchBar.get(); }
    ui::View *toolBar() const { return m_toolBar.get(); }
    // The separators: along the pane's left edge (wide) or top edge (tall), over the tool bar,
    // and the strip under the header.
    ui::View *verticalBorder() const { return m_borderV.get(); }
    ui::View *horizontalBorder() const { return m_borderH.get(); }
    ui::View *toolBarBorder() const { return m_borderToolBar.get(); }
    ui::View *headerBorder() const { return m_borderView.get(); }
    // The status strip over the library (its background follows the theme's background colour).
    ui::View *statusView() const { return m_statusTop.get(); }

    ui::Button *addFileButton() const { return m_addFile.get(); }
    ui::Button *editShelfButton() const { return m_editShelf.get(); }
    ui::Button *tagsButton() const { return m_tags.get(); }
    ui::Button *settingsButton() const { return m_settings.get(); }
    ui::Button *helpButton() const { return m_help.get(); }
    ui::Button *supportButton() const { return m_support.get(); }
    ui::Button *dropboxButton() const { return m_dropbox.get(); }

private:
    void styleButtons();

    Actions m_actions;
    QUrl m_homeURL { QStringLiteral("corvane://corvane/homeindex") };
    std::shared_ptr<CvUIWebView> m_webView;
    std::shared_ptr<DigestTableView> m_noteTable;
    std::unique_ptr<NoteTitleEditing> m_noteTableTitleEditing; // rows retyped in place
    std::shared_ptr<ui::View> m_tableBackground, m_borderView;
    std::shared_ptr<ui::View> m_booksPane, m_shelfBackground, m_searchBar, m_toolBar;
    std::shared_ptr<ui::View> m_borderH, m_borderV, m_borderToolBar;
    std::shared_ptr<ui::View> m_statusTop, m_statusBottom, m_statusLeft, m_statusRight;
    std::shared_ptr<ui::Button> m_addFile, m_editShelf, m_tags, m_settings, m_help, m_support, m_dropbox;
};
