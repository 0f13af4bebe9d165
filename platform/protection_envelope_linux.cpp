#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <new>

#include "platform/DataProtection.h"
#include "platform/ProtectionEnvelope.h"

namespace com::kelto::platform {
namespace {

using Kind = DataProtectionError::Kind;

constexpr std::array<std::uint8_t, 4> MAGIC = {'K', 'D', 'P', 'B'};
constexpr std::uint8_t VERSION = 1;
constexpr std::size_t HEADER_SIZE = MAGIC.size() + 1;
constexpr std::size_t NONCE_SIZE = 12;
constexpr std::size_t TAG_SIZE = 16;

struct FreeCipher {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, FreeCipher>;

Cipher cipher() {
    Cipher context(EVP_CIPHER_CTX_new());
    if (context == nullptr) {
        throw std::bad_alloc();
    }
    return context;
}

}  // namespace

EnvelopeKey::~EnvelopeKey() {
    OPENSSL_cleanse(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> sealEnvelope(std::span<const std::uint8_t> data, const EnvelopeKey& key) {
    if (data.size() > INT_MAX) {
        throw DataProtectionError(Kind::unavailable, "more data than can be protected at once");
    }
    const int length = static_cast<int>(data.size());
    std::vector<std::uint8_t> blob(HEADER_SIZE + NONCE_SIZE + data.size() + TAG_SIZE);
    std::copy(MAGIC.begin(), MAGIC.end(), blob.begin());
    blob[MAGIC.size()] = VERSION;
    std::uint8_t* const nonce = blob.data() + HEADER_SIZE;
    std::uint8_t* const ciphertext = nonce + NONCE_SIZE;
    std::uint8_t* const tag = ciphertext + data.size();
    if (RAND_bytes(nonce, NONCE_SIZE) != 1) {
        throw DataProtectionError(Kind::unavailable, "no random bytes for a nonce");
    }

    const Cipher context = cipher();
    int written = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) !=
            1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &written, blob.data(), HEADER_SIZE) != 1 ||
        EVP_EncryptUpdate(context.get(), ciphertext, &written, data.data(), length) != 1 ||
        EVP_EncryptFinal_ex(context.get(), ciphertext + written, &written) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TAG_SIZE, tag) != 1) {
        throw DataProtectionError(Kind::unavailable, "cannot encrypt the data");
    }
    return blob;
}

void checkEnvelope(std::span<const std::uint8_t> blob) {
    // Nothing sealed holds more than the cipher takes at once.
    constexpr std::size_t overhead = HEADER_SIZE + NONCE_SIZE + TAG_SIZE;
    if (blob.size() < overhead || blob.size() - overhead > INT_MAX ||
        !std::equal(MAGIC.begin(), MAGIC.end(), blob.begin())) {
        throw DataProtectionError(Kind::unreadable, "not a protected blob");
    }
    if (blob[MAGIC.size()] != VERSION) {
        throw DataProtectionError(Kind::unreadable, "a protected blob of an unknown version");
    }
}

std::vector<std::uint8_t> openEnvelope(std::span<const std::uint8_t> blob, const EnvelopeKey& key) {
    checkEnvelope(blob);
    const std::uint8_t* const nonce = blob.data() + HEADER_SIZE;
    const std::span<const std::uint8_t> ciphertext(
        nonce + NONCE_SIZE, blob.size() - HEADER_SIZE - NONCE_SIZE - TAG_SIZE);
    // The library takes the expected tag through a pointer to non-const bytes.
    std::array<std::uint8_t, TAG_SIZE> tag;
    std::copy_n(ciphertext.data() + ciphertext.size(), TAG_SIZE, tag.begin());

    std::vector<std::uint8_t> data(ciphertext.size());
    const Cipher context = cipher();
    int written = 0;
    const bool opened =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) ==
            1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &written, blob.data(), HEADER_SIZE) == 1 &&
        EVP_DecryptUpdate(context.get(), data.data(), &written, ciphertext.data(),
                          static_cast<int>(ciphertext.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TAG_SIZE, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), data.data() + written, &written) == 1;
    if (!opened) {
        // What was decrypted before the tag failed is not the data: none of it is handed out.
        OPENSSL_cleanse(data.data(), data.size());
        throw DataProtectionError(Kind::unreadable,
                                  "the blob is damaged or was protected by another user");
    }
    return data;
}

}  // namespace com::kelto::platform
