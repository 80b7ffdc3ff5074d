#include "platform/uikit/ImageTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QtMath>

namespace ui {

namespace {

struct Row
{
    const char *name; // our image name, as the code asks for it
    const char *icon; // the theme's icon name, or our own drawing "<icon>.svg" in the image folder
    qreal points; // 0: the size the name ends in (pixels at scale 2)
};

// One picture per meaning: the same icon wherever the same action is offered.
constexpr Row kRows[] = {
    // The library's bar and the window's drag indicator.
    { "plus50", "list-add-symbolic", 0 },
    // The book switcher: adding a book as a reference, removing a reference.
    { "plusc50", "list-add-symbolic", 0 },
    { "minusc50", "list-remove-symbolic", 0 },
    // The library's book grid: a book's selection mark in edit mode, chosen and not.
    { "selectmark", "checkbox-checked-symbolic", 32 },
    { "selectmark0", "checkbox-symbolic", 32 },
    { "dropbox64", "emblem-synchronizing-symbolic", 0 },
    { "settings50", "emblem-system-symbolic", 0 },
    { "help64", "help-browser-symbolic", 0 },
    // The home shelf's column: its user guide button and the Dropbox home's row.
    { "help50", "help-browser-symbolic", 0 },
    { "dropboxC50", "folder-remote-symbolic", 0 },
    { "newpost50", "mail-message-new-symbolic", 0 },
    { "move100", "list-drag-handle-symbolic", 0 },
    // Opening a pane wide and back.
    { "expand50", "view-fullscreen-symbolic", 0 },
    { "collapse50", "view-restore-symbolic", 0 },
    // The reader pane's header: the book's menu, its contents and search, cropping its pages.
    { "downmenu32", "pan-down-symbolic", 0 },
    { "booksearch32", "edit-find-symbolic", 0 },
    { "crop44", "crop-corners", 0 },
    // Notes: writing, drawing, sound, pictures.
    { "comment50", "insert-text-symbolic", 0 },
    { "micro50", "audio-input-microphone-symbolic", 0 },
    { "micro50w", "audio-input-microphone-symbolic", 0 },
    { "pen50", "document-edit-symbolic", 0 },
    { "draw50", "document-edit-symbolic", 0 },
    { "chisel_tip_marker50", "applications-graphics-symbolic", 0 },
    { "eraser50", "edit-clear-symbolic", 0 },
    { "photo50", "insert-image-symbolic", 0 },
    { "tag50", "note-tag", 0 },
    // A selected mind-map node's resize handle and its button to write on it.
    { "resize50", "resize-corner", 0 },
    { "commentfill50", "comment-bubble-fill", 0 },
    { "tag40", "note-tag", 0 },
    { "horizontal50", "pen-straight-line", 0 },
    { "play60.png", "media-playback-start-symbolic", 0 },
    { "pause60.png", "media-playback-pause-symbolic", 0 },
    // The voice recorder: stop, dock into the workspace, pause and resume while docked.
    { "stop50", "media-playback-stop-symbolic", 0 },
    { "pan50", "view-pin-symbolic", 0 },
    { "pause50", "media-playback-pause-symbolic", 0 },
    { "resume50", "media-record-symbolic", 0 },
    { "loading", "content-loading-symbolic", 15 },
    { "speaker32", "audio-volume-high-symbolic", 0 },
    { "speaker50", "audio-volume-high-symbolic", 0 },
    // A card's audio button: the speaker at rest and its four frames while playing.
    { "loudspeaker-symbol.png", "card-speaker", 24 },
    { "loudspeaker0.png", "card-speaker0", 24 },
    { "loudspeaker1.png", "card-speaker1", 24 },
    { "loudspeaker2.png", "card-speaker2", 24 },
    { "loudspeaker3.png", "card-speaker3", 24 },
    // A card's link rows and its edit button.
    { "right50", "card-arrow-right", 0 },
    { "editpen32", "card-edit-pen", 0 },
    // Note commands.
    { "card50", "view-paged-symbolic", 0 },
    { "addtopic50", "chat-message-new-symbolic", 0 },
    { "active_directory50", "x-office-drawing-symbolic", 0 },
    { "trash50", "user-trash-symbolic", 0 },
    { "drag50", "list-drag-handle-symbolic", 0 },
    { "show50", "view-reveal-symbolic", 0 },
    { "hide50", "view-conceal-symbolic", 0 },
    // The highlight's fill and border styles.
    { "fillborder50", "swatch-fill-border", 0 },
    { "fill50", "swatch-fill", 0 },
    { "border50", "swatch-border", 0 },
    { "doubleleft50", "media-seek-backward-symbolic", 0 },
    { "doubleright50", "media-seek-forward-symbolic", 0 },
    { "paste50", "edit-paste-symbolic", 0 },
    { "copylink50", "insert-link-symbolic", 0 },
    { "url50", "web-browser-symbolic", 0 },
    { "unmerge50", "edit-cut-symbolic", 0 },
    { "merge50", "format-justify-fill-symbolic", 0 },
    { "copy50", "edit-copy-symbolic", 0 },
    { "menu44", "view-more-symbolic", 0 },
    // The notebook chooser's row: copy the notes into this notebook.
    { "import50", "document-send-symbolic", 0 },
    // The study workspace's "more" menu: the notebook's books, look-ups, the book's contents and
    // search, recall mode, a page by number, the page's bookmark, pictures, the page layout.
    { "bookshelf50", "x-office-address-book-symbolic", 0 },
    { "translate50", "accessories-dictionary-symbolic", 0 },
    { "booksearch50", "edit-find-symbolic", 0 },
    { "review50", "view-conceal-symbolic", 0 },
    { "goto50", "go-jump-symbolic", 0 },
    { "mark50", "user-bookmarks-symbolic", 0 },
    { "photos50", "image-x-generic-symbolic", 0 },
    { "vertical50", "view-continuous-symbolic", 0 },
    { "flip50", "view-dual-symbolic", 0 },
    // The workspace's speech bar (stop and pause are the recorder's).
    { "play50", "media-playback-start-symbolic", 0 },
    { "rewind50", "media-skip-backward-symbolic", 0 },
    { "fastforward50", "media-skip-forward-symbolic", 0 },
    { "list32", "view-list-symbolic", 0 },
    { "list50", "view-list-symbolic", 0 },
    // Going through notes and to the book.
    { "back50", "go-previous-symbolic", 0 },
    { "forward50", "go-next-symbolic", 0 },
    { "bookup50", "go-up-symbolic", 0 },
    { "bookdown50", "go-down-symbolic", 0 },
    // A comment's link to another note.
    { "right50", "pan-end-symbolic", 0 },
    // Looking up and sending a selection.
    { "cbz50", "accessories-dictionary-symbolic", 0 },
    { "google50", "system-search-symbolic", 0 },
    { "upload50", "send-to-symbolic", 0 },
    // The study workspace's bar: its mode buttons (the document, both panes, the notebook, the
    // cards), the notebook search, styles and sharing.
    { "literature50", "x-office-document-symbolic", 0 },
    { "navibar50", "view-dual-symbolic", 0 },
    { "mind_map50", "view-grid-symbolic", 0 },
    { "flashcards50", "x-office-presentation-symbolic", 0 },
    { "search50", "edit-find-symbolic", 0 },
    { "styles50", "preferences-desktop-appearance-symbolic", 0 },
    { "cloud64", "weather-overcast-symbolic", 0 },
    // The reader pane's tool bar: the layout of its readers, back in the reading positions, the
    // in-app browser and the text, area and lasso highlight tools.
    { "multiview50", "view-dual-symbolic", 0 },
    { "left50", "go-previous-symbolic", 0 },
    { "domain50", "web-browser-symbolic", 0 },
    // The in-app browser: its page in the desktop's own browser, and the address field's reload
    // and stop.
    { "safari50", "document-send-symbolic", 0 },
    { "CIALBrowser.bundle/images/AddressViewReload.png", "view-refresh-symbolic", 16 },
    { "CIALBrowser.bundle/images/AddressViewStop.png", "process-stop-symbolic", 16 },
    { "texthighlight50", "highlight-text", 0 },
    { "recthighlight50", "highlight-rect", 0 },
    { "lasso50", "highlight-lasso", 0 },
    // Importing other notebooks' notes into the open one.
    { "download50", "document-save-symbolic", 0 },
    // A file of the synced folder that is not in the library yet.
    { "download2", "document-save-symbolic", 42 },
    // The notebook pane's import menu: a map file, the note service, the book's contents and its
    // PDF annotations.
    { "mindmanager64", "document-open-symbolic", 0 },
    { "evernote64", "emblem-documents-symbolic", 0 },
    { "bookmark50", "user-bookmarks-symbolic", 0 },
    // The contents pane's tabs beside the contents ("bookmark50") and the search ("search50"):
    // page thumbnails and bookmarked pages.
    { "skim50", "view-app-grid-symbolic", 0 },
    { "mark50", "bookmark-new-symbolic", 0 },
    { "pdf50", "text-x-generic-symbolic", 0 },
    // The notebook pane's bars: undo and redo, its menus, the selection tools, the hidden notes,
    // importing, the pane made wide or back, and the map's snippet button.
    { "undo50", "edit-undo-symbolic", 0 },
    { "redo50", "edit-redo-symbolic", 0 },
    { "menu50", "open-menu-symbolic", 0 },
    { "search36", "edit-find-symbolic", 0 },
    { "hide40", "view-conceal-symbolic", 0 },
    { "copy50", "edit-copy-symbolic", 0 },
    { "cut50", "edit-cut-symbolic", 0 },
    { "link50", "insert-link-symbolic", 0 },
    { "group64", "view-paged-symbolic", 0 },
    { "merge50", "format-justify-fill-symbolic", 0 },
    { "paint_palette50", "color-select-symbolic", 0 },
    // The paint pad: the colour picker of its colour group, and ending stylus-only drawing.
    { "colordropper50", "color-select-symbolic", 0 },
    { "stoppencil", "process-stop-symbolic", 25 },
    { "maximize250", "view-fullscreen-symbolic", 25 },
    { "minimize250", "view-restore-symbolic", 25 },
    { "pinchvmin50", "zoom-out-symbolic", 0 },
    { "pinchvmax50", "zoom-in-symbolic", 0 },
    // The outline's pinch hint: pinching open (the outline folded) or closed.
    { "pinch", "zoom-in-symbolic", 50 },
    { "pinchout", "zoom-out-symbolic", 50 },
    { "settings2", "emblem-system-symbolic", 25 },
    { "IndentLeft50", "format-indent-less-symbolic", 0 },
    { "IndentRight50", "format-indent-more-symbolic", 0 },
    // The hashtag editor's row menu: its button, and renaming a hashtag.
    { "menu70", "open-menu-symbolic", 0 },
    { "rename50", "document-edit-symbolic", 0 },
    // The tag tree's add button.
    { "newfolder50", "folder-new-symbolic", 0 },
    // The import menu's file row.
    { "folder50", "folder-symbolic", 0 },
};

const Row *rowOf(const QString &name)
{
    for (const Row &row : kRows)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

// The theme's icons by name, read once from its category folders.
const QHash<QString, QString> &iconFiles()
{
    static QString indexedDir;
    static QHash<QString, QString> files;
    const QString dir = ImageTheme::themeDirectory();
    if (indexedDir == dir && !files.isEmpty())
        return files;
    indexedDir = dir;
    files.clear();
    const QDir scalable(QDir(dir).filePath(QStringLiteral("scalable")));
    for (const QString &category : scalable.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir folder(scalable.filePath(category));
        for (const QString &file : folder.entryList({ QStringLiteral("*.svg") }, QDir::Files))
            files.insert(QFileInfo(file).completeBaseName(), folder.filePath(file));
    }
    return files;
}

} // namespace

QString ImageTheme::themeDirectory()
{
    const QByteArray env = qgetenv("VL_ICON_THEME_DIR");
    return env.isEmpty() ? QStringLiteral("/usr/share/icons/Adwaita") : QString::fromLocal8Bit(env);
}

QString ImageTheme::themeIconName(const QString &name)
{
    const Row *row = rowOf(name);
    return row ? QString::fromLatin1(row->icon) : QString();
}

qreal ImageTheme::pointSize(const QString &name)
{
    if (const Row *row = rowOf(name); row && row->points > 0)
        return row->points;
    static const QRegularExpression kTrailingSize(QStringLiteral("(\\d+)[a-z]?$"));
    const QRegularExpressionMatch m = kTrailingSize.match(QFileInfo(name).completeBaseName());
    // Pixels at scale 2; a name without a size is drawn at a bar button's picture size.
    return m.hasMatch() ? m.captured(1).toInt() / 2.0 : 22;
}

QStringList ImageTheme::imageNames()
{
    QStringList names;
    for (const Row &row : kRows)
        names.append(QString::fromLatin1(row.name));
    return names;
}

Image ImageTheme::svgImage(const QString &path, const QString &name, qreal scale)
{
    QImageReader reader(path, "svg");
    const int side = qCeil(pointSize(name) * scale);
    reader.setScaledSize(QSize(side, side));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Carried along for code that takes the pixels out (menus draw QImages at their point size).
    image.setDevicePixelRatio(scale);
    return Image(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), scale);
}

QString ImageTheme::iconFile(const QString &iconName)
{
    if (iconName.isEmpty())
        return {};
    const QString own = QDir(Image::imageDirectory()).filePath(iconName + QStringLiteral(".svg"));
    return QFileInfo::exists(own) ? own : iconFiles().value(iconName);
}

Image ImageTheme::imageNamed(const QString &name, qreal scale)
{
    const QString file = iconFile(themeIconName(name));
    return file.isEmpty() ? Image() : svgImage(file, name, scale);
}

} // namespace ui
