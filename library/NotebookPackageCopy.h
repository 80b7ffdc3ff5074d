#pragma once
// A copy of a notebook made through a notebook package: the notebook is written as a cloned
// package (new notebook and note ids, links among its notes rewritten) titled `newTitle`, and the
// package is imported as a new notebook of the library beside its source. The package lies in the
// temporary folder under a name made of a new id alone and is removed afterwards. Null when the
// package could not be written or read back (nothing of it stays).
// Thread contract: main thread only.
#include <QString>
#include <memory>

class CvTopic;

std::shared_ptr<CvTopic> copyNotebookThroughPackage(const QString &topicid, const QString &newTitle);
