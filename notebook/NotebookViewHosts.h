#pragma once
// The notebook pane's answers to the outline and the map it shows: each view's host, set on the
// view when the pane makes it and taken off when the pane lets it go.
// Thread contract: main thread only.
#include "mindmap/MindMapHost.h"
#include "outline/OutlineHost.h"

class NoteSearchViewController;

class NotebookOutlineHost : public OutlineHost
{
public:
    explicit NotebookOutlineHost(NoteSearchViewController &pane)
        : m_pane(pane)
    {
    }
    QStringList topicList() const override;
    bool isMixMode() const override;
    bool syncLoadImages() const override;
    void setSyncLoadImages(bool on) override;
    void edit() override;
    void updateScrollPos() override;
    void dismissBookTips() override;
    void outlineSelectionChanged(bool mapTakesIt) override;

private:
    NoteSearchViewController &m_pane;
};

class NotebookMapHost : public MindMapHost
{
public:
    explicit NotebookMapHost(NoteSearchViewController &pane)
        : m_pane(pane)
    {
    }
    bool isMixMode() const override;
    void edit() override;
    void dismissBookTips() override;
    void updateScrollPos() override;
    void copylink() override;
    void cutnote() override;
    void mapSelectionChanged() override;

private:
    NoteSearchViewController &m_pane;
};
