#pragma once
// What a search bar tells its delegate, in this order for a session: should begin, did begin; per
// change of the text: should change, text did change; Return: search button clicked; the cancel
// button or Escape: cancel button clicked; the bookmark button: bookmark button clicked; should
// end, did end. Held weakly, with a lifetime token like the other delegates.
#include "platform/uikit/TextRange.h"

#include <QString>
#include <memory>

namespace ui {

class SearchBar;

class SearchBarDelegate
{
public:
    SearchBarDelegate() = default;
    SearchBarDelegate(const SearchBarDelegate &) { }
    SearchBarDelegate &operator=(const SearchBarDelegate &) { return *this; }
    virtual ~SearchBarDelegate() = default;
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    virtual bool searchBarShouldBeginEditing(SearchBar *searchBar) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar *searchBar) { }
    virtual bool searchBarShouldEndEditing(SearchBar *searchBar) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar *searchBar) { }
    virtual bool searchBarShouldChangeTextInRange(
        SearchBar *searchBar, const TextRange &range, const QString &text)
    {
        return true;
    }
    virtual void searchBarTextDidChange(SearchBar *searchBar, const QString &searchText) { }
    virtual void searchBarSearchButtonClicked(SearchBar *searchBar) { }
    virtual void searchBarBookmarkButtonClicked(SearchBar *searchBar) { }
    virtual void searchBarCancelButtonClicked(SearchBar *searchBar) { }

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace ui
