#pragma once
// What a collection view asks and tells beyond its data: the flow layout's sizes and spacings
// (answers left empty take the view's defaults) and selection. Held weakly, as the scroll view's
// delegate it is.
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/ScrollViewDelegate.h"

#include <QSizeF>
#include <optional>

namespace ui {

class CollectionView;
class TableViewCell;

class CollectionViewDelegate : public ScrollViewDelegate
{
public:
    virtual std::optional<QSizeF> sizeForItemAtIndexPath(
        CollectionView *collectionView, const IndexPath &indexPath)
    {
        return std::nullopt;
    }
    virtual std::optional<qreal> minimumLineSpacingForSectionAtIndex(
        CollectionView *collectionView, int section)
    {
        return std::nullopt;
    }
    virtual std::optional<qreal> minimumInteritemSpacingForSectionAtIndex(
        CollectionView *collectionView, int section)
    {
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView *collectionView, int section)
    {
        return std::nullopt;
    }
    virtual void willDisplayCell(
        CollectionView *collectionView, TableViewCell *cell, const IndexPath &indexPath)
    {
    }
    // A tap asks before it selects (or, in multiple selection, deselects) an item.
    virtual bool shouldSelectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath)
    {
        return true;
    }
    virtual bool shouldDeselectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath)
    {
        return true;
    }
    virtual void didSelectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) { }
    virtual void didDeselectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) { }
};

} // namespace ui
