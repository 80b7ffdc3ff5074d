#pragma once
// Steps of the notebook pane's journeys that several journeys share: showing the notebook as its
// map and finding where the map is drawn. Everything goes through the Journey's real input and
// its screen.
#include "journeys/Journey.h"

#include <QRect>
#include <QString>

namespace vltest {

// The map's part of the screen once the notebook shows alone: below the pane's mode control
// ("Outline", "Mind Map", "Both"), or below the pane's top when the control does not show.
QRect mapArea(const Screen &screen);

// View > Outline (Ctrl+6): waits until the outline lists a row showing exactly `row`; the last
// screen looked at goes to `last`.
bool showOutlineWithRow(Journey &journey, const QString &row, Screen *last);

// A second card just made (the new-card button's menu or Ctrl+T): waits until the store holds it
// beside the first note and its title editor has opened, types `title` and Return, and waits until
// the title is stored. The first note's id goes to `first`, the card's to `card`. Empty when all
// went so; otherwise what went wrong.
QString titleSecondCard(Journey &journey, const QString &title, QString *first, QString *card);

// A new start that goes back to the map: the book's cover (titled `title`) in the shelf's grid
// opens the book at its document, Ctrl+7 brings the notebook pane back, and once it has settled a
// click on its "Mind Map" segment shows the notebook as its map. The screen the click was aimed at goes to
// `shown`. Empty when all went so; otherwise what went wrong.
QString restartOnMindMap(Journey &journey, const QString &title, Screen *shown);

// View > Mind Map (Ctrl+7): waits until the notebook pane shows its "Mind Map" control and
// answers the part of the screen under it across the window, `leftOutBelow` pixels above the
// window's bottom left out. Empty when the pane does not show.
QRect showMindMapPane(Journey &journey, int leftOutBelow);

// View > Mind Map (Ctrl+7) with the notebook alone: waits until the pane shows its mode control and
// its one note's yellow node, read once two grabs (shot `shot`) agree on it, and the application is
// quiet. The node is told from the page's yellow passage, which may still be on screen while the
// pane switches, by its height: a node stands its title strip above its excerpt. The map's part of
// the screen goes to `area`, the node to `node`, the screen looked at to `shown`. Empty when all went
// so; otherwise what went wrong.
QString showMapWithItsNode(Journey &journey, const QString &shot, Screen *shown, QRect *area, QRect *node);

// With the notebook shown alone, opens the export menu from the notebook pane's export button and
// clicks its row `row`; empty when that went as it should, else what the screen showed.
QString pickExportMenuRow(Journey &journey, const QString &row);

} // namespace vltest
