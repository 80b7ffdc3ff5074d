#pragma once
// The hashtag editor of a notebook.
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// and the tagging it is handed (CallTrace) and shows nothing; finishTagging() stands for the
// user's finishing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class CvBookNote;

class CvUIHashtagViewController : public ui::ViewController
{
public:
    CvUIHashtagViewController();

    // Prepares tagging `notes` with `tags` (recorded with the tags and the note ids).
    void setHashTagList(const QStringList &tags, const QList<std::shared_ptr<CvBookNote>> &notes);
    // Runs when the user finishes tagging.
    void setDoneBlock(std::function<void()> done) { m_done = std::move(done); }
    // The user finished tagging: runs the done block.
    void finishTagging();

private:
    std::function<void()> m_done;
};
