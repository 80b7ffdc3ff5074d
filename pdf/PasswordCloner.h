// PasswordCloner: replays the decryption key of an opened engine while a clone opens the same
// file, so that no user is asked again. Lives only during CPdfEngine::Clone.
#pragma once

#include "pdf/PasswordUI.h"

#include <cstring>

class PasswordCloner : public PasswordUI
{
public:
    explicit PasswordCloner(const unsigned char *key)
        : m_key(key)
    {
    }

    char16_t *GetPassword(
        const char16_t *, const unsigned char *, unsigned char *decryptionKey, bool *saveKey) override
    {
        std::memcpy(decryptionKey, m_key, 32);
        *saveKey = true;
        return nullptr;
    }

private:
    const unsigned char *m_key; // the source engine's key buffer, not a copy
};
