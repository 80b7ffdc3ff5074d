/*
 * Passes each call from the outline and the map straight on to the notebook pane, which does the
 * work and holds the state. The hosts keep only a reference to the pane, so they must not be
 * called after it is destroyed.
 */
#include "notebook/NotebookViewHosts.h"

#include "notebook/NoteSearchViewController.h"

QStringList NotebookOutlineHost::topicList() const
{
    return m_pane.topicList();
}

bool NotebookOutlineHost::isMixMode() const
{
    return m_pane.isMixMode();
}

bool NotebookOutlineHost::syncLoadImages() const
{
    return m_pane.syncLoadImages();
}

void NotebookOutlineHost::setSyncLoadImages(bool on)
{
    m_pane.setSyncLoadImages(on);
}

void NotebookOutlineHost::edit()
{
    m_pane.edit();
}

void NotebookOutlineHost::updateScrollPos()
{
    m_pane.updateScrollPos();
}

void NotebookOutlineHost::dismissBookTips()
{
    m_pane.dismissBookTips();
}

void NotebookOutlineHost::outlineSelectionChanged(bool mapTakesIt)
{
    // True also names the map as the target of the outline's selection; false asks for ToolsOnly.
    m_pane.selectionChanged(mapTakesIt ? NoteSearchViewController::SelectionSync::OutlineToMap
                                       : NoteSearchViewController::SelectionSync::ToolsOnly);
}

bool NotebookMapHost::isMixMode() const
{
    return m_pane.isMixMode();
}

void NotebookMapHost::edit()
{
    m_pane.edit();
}

void NotebookMapHost::dismissBookTips()
{
    m_pane.dismissBookTips();
}

void NotebookMapHost::updateScrollPos()
{
    m_pane.updateScrollPos();
}

void NotebookMapHost::copylink()
{
    // The host's call carries no argument, so the pane's method gets null here, as cutnote does
    // below.
    m_pane.copylink(nullptr);
}

void NotebookMapHost::cutnote()
{
    m_pane.cutnote(nullptr);
}

void NotebookMapHost::mapSelectionChanged()
{
    // Unlike the outline, the map has no flag to choose with: its changes always go out as
    // MapToOutline.
    m_pane.selectionChanged(NoteSearchViewController::SelectionSync::MapToOutline);
}
