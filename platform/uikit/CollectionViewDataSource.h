#pragma once
// Where a collection view gets its sections, items and cells. Not owned, and held weakly like the
// delegate: every source carries a lifetime token that dies with it.
#include "platform/uikit/IndexPath.h"

#include <memory>

namespace ui {

class CollectionView;
class TableViewCell;

class CollectionViewDataSource
{
public:
    CollectionViewDataSource() = default;
    // A copy is another source with its own lifetime.
    CollectionViewDataSource(const CollectionViewDataSource &) { }
    CollectionViewDataSource &operator=(const CollectionViewDataSource &) { return *this; }
    virtual ~CollectionViewDataSource() = default;
    std::weak_ptr<const void> dataSourceLifetime() const { return m_lifetime; }

    virtual int numberOfSectionsInCollectionView(CollectionView *collectionView) { return 1; }
    virtual int numberOfItemsInSection(CollectionView *collectionView, int section) = 0;
    // Usually collectionView->dequeueReusableCell(identifier, indexPath), then configured.
    virtual std::shared_ptr<TableViewCell> cellForItemAtIndexPath(
        CollectionView *collectionView, const IndexPath &indexPath)
        = 0;

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace ui
