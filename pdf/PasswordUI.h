// PasswordUI: asked once by CPdfEngine::Load when a document needs a password.
// Thread contract: called on the thread that loads the document.
#pragma once

class PasswordUI
{
public:
    virtual ~PasswordUI() = default;

    // fileDigest: MD5 of the whole file (16 bytes). decryptionKey: the document's 32-byte key
    // buffer, writable. saveKey: false on entry.
    // Answers a password allocated with malloc (MemAlloc), which the engine frees, or null.
    // An implementation may instead write the key into decryptionKey, set *saveKey and answer
    // null; setting *saveKey asks the engine to remember the key (GetDecryptionKey).
    virtual char16_t *GetPassword(const char16_t *fileName, const unsigned char *fileDigest,
        unsigned char *decryptionKey, bool *saveKey)
        = 0;
};
