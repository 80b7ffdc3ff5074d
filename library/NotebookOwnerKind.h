#pragma once
// Where a notebook stands against the accounts the user is signed in to. The notebook lists show
// a notebook's sync switch by the owner kind, and a notebook that lives in the signed-in note
// service (Evernote) account is not deleted from a list. Both read only.
// The accounts come from the store services' engines (none installed: nobody is signed in).
// Thread contract: main thread only (the notebook's context thread).
class CvTopic;

// 0: the notebook's own sync mode applies; 1: no note-service user is signed in; 2: the notebook
// belongs to another note-service account and is not linked into this one. A linked Dropbox
// account makes every notebook 0.
int NotebookOwnerKind(const CvTopic &notebook);
// Whether the notebook syncs with the signed-in note-service account: its author is the user (in
// the same region) or it is linked into the account, and it is not local only.
bool NotebookInEvernoteAccount(const CvTopic &notebook);
