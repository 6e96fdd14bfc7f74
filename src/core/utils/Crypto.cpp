/*
 * Signs a text with a key by hashing their ASCII forms and encoding the raw digest as text.
 */
#include "core/utils/Crypto.h"

#include "core/utils/Base64.h"
#include "core/utils/Utf8.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace Core::Utils
{

std::string Crypto::GetHMAC(std::string_view authCreationKey, std::string_view requestData)
{
    const std::string key = Utf8::ToAsciiBytes(authCreationKey);
    const std::string data = Utf8::ToAsciiBytes(requestData);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    static const unsigned char EMPTY = 0;
    const unsigned char* keyBytes = key.empty() ? &EMPTY : reinterpret_cast<const unsigned char*>(key.data());
    if (HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
             data.size(), digest, &length)
        == nullptr)
    {
        // A failed hash gives an empty string, which no successful call returns.
        return {};
    }
    // The digest is binary and may contain zero bytes, so its length is passed explicitly.
    return Base64::Encode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

} // namespace Core::Utils
