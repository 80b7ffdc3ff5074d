#pragma once
// Why a main-frame navigation starts, as the delegate is asked about it. The values are fixed:
// callers store and compare them as numbers.
namespace ui {

enum class WebNavigationType {
    LinkClicked = 0, // a click on a link of one of our pages
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5, // loads by the program, script navigations, redirects, links of other pages
};

} // namespace ui
