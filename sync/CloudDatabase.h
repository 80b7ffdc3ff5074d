#pragma once
// Where a cloud record lives: the user's own database, a database another user shares with the
// reader, or the public one. The integers are the engine's "database kind" (the merge's `shared`
// argument, the kind of missed records). The record cache keeps one entry per name and kind, so a
// shared record never stands for the reader's own of the same name.
namespace cloud {

enum class CloudDatabase { Private = 0, Shared = 1, Public = 2 };

} // namespace cloud
