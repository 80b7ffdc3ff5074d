#pragma once
// The library's tag filter and the tag upkeep of the root view controller.
//
// The filter (currentTag) is a tagid, the pseudo tag "Uncategorized" (books and notebooks with no
// tag; no record ever carries it) or empty (everything). It is empty at every start; only
// switchTag() changes it, and it is written to corvane_currenttag for other readers, never read
// back.
//
// Upkeep: bursts of UpdateHashtags and of UpgradeComments are each coalesced for 0.5 s, then one
// HashtagUpdateOperation or CommentTagOperation goes onto the reader pane's serial queue, so the
// two never run at once and never on the main thread.
// Thread contract: main thread only.
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "library/BookTagTreeHost.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class CvBookTagViewController;
class RootLibrary;
class RootPanes;
class RootPopoverSlot;
namespace ui {
class View;
}

class RootTagFilter : public CvUIPopoverControllerDelegate, public BookTagTreeHost
{
public:
    static const QString kUncategorized; // "Uncategorized"
    static const QString kCurrentTagKey; // "corvane_currenttag"
    // userInfo keys of SwitchTag and ShelfEditTags.
    static const QString kTagKey; // a store::RecordPtr of a BookTag
    static const QString kUncategorizedKey; // bool
    static const QString kBookKey; // a store::RecordPtr of a Book
    static const QString kItemsKey; // a QVariantList of store::RecordPtr
    static const QString kSenderKey; // a ui::View *
    static constexpr int kCoalesceMs = 500;
    static constexpr qreal kPopoverWidth = 300;
    static constexpr qreal kPopoverRowHeight = 50;
    static constexpr qreal kPopoverExtraHeight = 94;
    static constexpr double kSwitchMessageSeconds = 2.0;

    // `panes` and `library` (the root) and `popovers` (the root's one popover) outlive this object.
    RootTagFilter(RootPanes &panes, RootLibrary &library, RootPopoverSlot &popovers);
    ~RootTagFilter() override;
    RootTagFilter(const RootTagFilter &) = delete;
    RootTagFilter &operator=(const RootTagFilter &) = delete;

    // The tag chooser the tags button opens in the root's popover (null until the launch sets
    // it; without one the button shows nothing).
    const std::shared_ptr<CvBookTagViewController> &chooser() const { return m_chooser; }
    void setChooser(std::shared_ptr<CvBookTagViewController> chooser);

    QString currentTag() const override { return m_currentTag; }
    // Stores the filter and retitles the tags button.
    void setCurrentTag(const QString &tag);
    // The tags button shows the filter's tag name, or "ViewAllBooks" for none, "Uncategorized"
    // and a tag the store does not know.
    void refreshTagButton();

    // The Tags button: the shelf's tag tree in the root's popover, in edit mode, the filter's row
    // highlighted.
    void showTags(ui::View *sender);
    void switchTag(const QVariantMap &info);
    void shelfEditTags(const QVariantMap &info);
    void updateHashtags();
    void upgradeComments();
    void delayUpdateHashTag();
    void delayUpgradeComments();

private:
    void dismissPopover();

    RootPanes &m_panes;
    RootLibrary &m_library;
    RootPopoverSlot &m_popovers;
    QString m_currentTag;
    std::shared_ptr<CvBookTagViewController> m_chooser;
};
