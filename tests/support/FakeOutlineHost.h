#pragma once
// What the notebook outline asks of its pane, with the workspace's shared answers around it, as
// tests need them: the workspace's answers are installed for the life of the object, the pane's a
// test sets on its outline (DigestTableView::setHost).
#include "outline/OutlineHost.h"
#include "support/FakeStudyPaneQuestions.h"

#include <QStringList>

#include <functional>

namespace vltest {

class FakeOutlineHost : public OutlineHost, public FakeStudyPaneQuestions
{
public:
    FakeOutlineHost() = default;

    QStringList topicList() const override { return topics; }
    bool isMixMode() const override { return mixMode; }
    bool syncLoadImages() const override { return syncLoad; }
    void setSyncLoadImages(bool on) override { syncLoad = on; }
    void edit() override
    {
        ++editCalls;
        if (onEdit)
            onEdit();
    }
    void updateScrollPos() override { ++scrollReports; }
    void dismissBookTips() override { ++tipDismissals; }
    void outlineSelectionChanged(bool mapTakesIt) override
    {
        selectionChanges.append(mapTakesIt);
        if (onSelectionChanged)
            onSelectionChanged();
    }

    QStringList topics;
    bool mixMode = false;
    bool syncLoad = false;
    int editCalls = 0;
    // What the pane's multi-selection mode does to the outline (a test puts it into editing).
    std::function<void()> onEdit;
    int scrollReports = 0;
    int tipDismissals = 0;
    // What the outline told of its selection, in turn: whether the map beside it was to take it.
    QList<bool> selectionChanges;
    // Run as the outline tells (a test records it beside the notices it sees).
    std::function<void()> onSelectionChanged;
    // The name a test records such a telling under.
    static inline const QString kSelectionTold = QStringLiteral("the pane told of the selection");

    FakeOutlineHost(const FakeOutlineHost &) = delete;
    FakeOutlineHost &operator=(const FakeOutlineHost &) = delete;
};

} // namespace vltest
