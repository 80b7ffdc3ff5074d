#pragma once
// What the notebook share screen asks of the panes above it: the notebook of the open document
// and the notebook chooser it borrows while a peer is connected, and the data model's version
// that old peers compare. Installed by the application delegate; a fake in tests.
// Thread contract: main thread only.
#include <QString>

class CvUITopicSelectController;

class NotebookShareHost
{
public:
    virtual ~NotebookShareHost() = default;
    // The notebook of the open document; empty when none is open.
    virtual QString openTopicId() const = 0;
    // The reader pane's notebook chooser; null before the launch made it.
    virtual CvUITopicSelectController *notebookChooser() const = 0;
    // The data model's version text ("1.0").
    virtual QString modelVersion() const = 0;
};
