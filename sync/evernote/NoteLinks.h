#pragma once
// The note tree on the service: a parent's body ends with links to its children's service notes.
// Outgoing: a parent is sent with the links of the children already on the service; when a child
// is still missing the parent is finished at the end of the pass (deferred links). Incoming: the
// links found in received bodies are kept (also in the user default "corvane_evernotelinkmap", so
// a pass that fails still hands them to the next one) and become the parents' child lists at the
// end of the pass, unless a parent's children changed here since its last-synced copy.
//
// Thread contract: the pass's thread and store context.
#include "sync/evernote/NotePass.h"

#include <optional>

class NoteLinks
{
public:
    static constexpr const char *kStoredMapKey = "corvane_evernotelinkmap";

    // Links of the children that are on the service, in child order; `missing` (when given) is set
    // when an existing child has no service note yet.
    static std::vector<NoteEnmlEncoder::ChildLink> childLinks(
        const CvBookNote &note, bool *missing = nullptr);
    // After a parent was sent: its service note updated with the links of all its children, or
    // nullopt when a child is not on the service yet (or the update failed).
    static std::optional<edam::Note> tryAddLinks(
        NotePass &pass, const CvBookNote &note, const edam::Note &sent);
    // Replaces the links of the service note by `links` on the service.
    static std::optional<edam::Note> insertLinks(
        NotePass &pass, const std::vector<NoteEnmlEncoder::ChildLink> &links, const edam::Note &enote);

    // The notebook's stored received links, added to the pass's.
    static void loadStored(NotePass &pass);
    // Records the links of a received body (and stores the map when they are new).
    static void recordReceived(NotePass &pass, const QString &parentGuid, const QStringList &links);
    // Drops the parent's received links (its local children win).
    static void dropReceived(NotePass &pass, const QString &parentGuid);
    // The received links as child lists; the notebook's stored entry removed.
    static void applyReceived(NotePass &pass);
    // Finishes the parents sent before their children.
    static void applyDeferred(NotePass &pass);

private:
    static void store(NotePass &pass, bool remove);
};
