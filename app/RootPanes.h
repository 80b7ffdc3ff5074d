#pragma once
// What the root's parts ask of the root about the panes it holds: the root view controller itself
// (its view, what it presents) and the study workspace, the reader pane and the shelf, each null
// until the launch sets it. The root implements it and outlives every part that keeps it.
// Thread contract: main thread only.
class CvUIBookShelfViewController;
class CvUIDetailViewController;
class CvUIRidovezuzeController;
namespace ui {
class ViewController;
}

class RootPanes
{
public:
    virtual ui::ViewController &rootViewController() = 0;
    virtual CvUIRidovezuzeController *workspacePane() const = 0;
    virtual CvUIDetailViewController *readerPane() const = 0;
    virtual CvUIBookShelfViewController *shelfPane() const = 0;

protected:
    ~RootPanes() = default;
};
