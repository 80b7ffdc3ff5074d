#pragma once
// What the end-to-end harness reads back about the controls on screen (the script's `controls`
// line): every button, edit-menu segment and popup-menu item of a window that shows (not hidden,
// and no opaque pane, sheet or bar painted over its centre), with its title,
// whether that title is cut short, and where its picture is drawn, in window coordinates. Tests
// hold the shot taken at the same moment against it: a picture's rectangle must show strokes.
// Thread contract: main thread only.
#include <QImage>
#include <QJsonArray>
#include <QString>

namespace ui {
class View;
}

class ControlsReport
{
public:
    // One object per control: "kind" ("button", "menu", "popup"), "title", "cut" (bool),
    // "frame" and, when it has a picture, "image" ([x, y, width, height]); "hasImage" is false for
    // a control that shows neither title nor picture.
    // `shown` is the window as drawn (window coordinates times its device pixel ratio): a pane
    // counts as in front of a control only where the drawing shows its ground.
    static QJsonArray controlsOf(ui::View *root, const QImage &shown);
    // The same as a JSON file; false when it cannot be written.
    static bool write(ui::View *root, const QImage &shown, const QString &file);
};
