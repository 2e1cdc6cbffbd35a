/*
 * Keeps a map of texts in memory and mirrors it to disk as one encrypted file: a nonce followed by
 * the secretbox ciphertext of a JSON object. The constructor first settles the key, then opens the
 * data file into the map, and every set seals and rewrites the whole map. A key of full length is
 * the switch for persistence: while it is empty, commit returns at once and the map lives in
 * memory only.
 */
#include "engine/core/protected_storage.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine {

ProtectedStorage::ProtectedStorage(std::filesystem::path folder)
    : keyFile_(folder / "protected.key"), dataFile_(folder / "protected.dat") {
    // Returning before loadKey leaves the key empty, which is what turns commit off.
    if (sodium_init() < 0) {
        Log::error("Protected storage: libsodium failed to start; values stay in memory");
        return;
    }
    // Must come before the data is read, and runs even when there is none, because it also creates
    // the key that later commits need.
    const bool hadKey = loadKey();
    auto sealed = readTextFile(dataFile_);
    if (!sealed) return;
    auto fail = [&](const char* why) {
        auto aside = keepAside(dataFile_);
        Log::error(std::string("Protected storage could not be read (") + why + "); starting empty" +
                   (aside ? " (kept as " + aside->string() + ")" : ""));
        values_.clear();
    };
    if (!hadKey) {
        fail("its key is missing");
        return;
    }
    // Guards the two subtractions below, which are unsigned and would wrap on a shorter file.
    if (sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        fail("too short");
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed->data());
    const size_t cipherLen = sealed->size() - crypto_secretbox_NONCEBYTES;
    std::string plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes + crypto_secretbox_NONCEBYTES,
                                   cipherLen, bytes, reinterpret_cast<const unsigned char*>(key_.data())) != 0) {
        fail("decryption failed");
        return;
    }
    // With exceptions off, bad JSON gives a discarded value, which is no object and so ends in the
    // same failure branch.
    auto doc = nlohmann::json::parse(plain, nullptr, false);
    sodium_memzero(plain.data(), plain.size());
    if (!doc.is_object()) {
        fail("not a key-value map");
        return;
    }
    for (auto& [k, v] : doc.items())
        if (v.is_string()) values_[k] = v.get<std::string>();
}

bool ProtectedStorage::loadKey() {
    // A key file of any other length counts as missing and is replaced by a new key.
    if (auto existing = readTextFile(keyFile_); existing && existing->size() == crypto_secretbox_KEYBYTES) {
        key_ = *existing;
        return true;
    }
    key_.assign(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key_.data()));
    if (!writeFileAtomic(keyFile_, key_, /*ownerOnly=*/true)) {
        // Values sealed with a key that is not on disk could never be opened again: keep them in memory only.
        Log::error("Protected storage: its key cannot be kept; values stay in memory");
        key_.clear();
    }
    // False even when the new key was stored: it cannot open data sealed earlier, so the
    // constructor sets such data aside.
    return false;
}

std::string ProtectedStorage::get(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

void ProtectedStorage::set(const std::string& key, const std::string& value) {
    values_[key] = value;
    commit();
}

void ProtectedStorage::commit() const {
    if (key_.size() != crypto_secretbox_KEYBYTES) return;
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [k, v] : values_) doc[k] = v;
    // The replace handler swaps invalid UTF-8 for U+FFFD, where the default one would throw.
    std::string plain = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // Each commit needs a fresh nonce because the same key seals every version; it is stored in
    // front so the constructor can find it.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), out, reinterpret_cast<const unsigned char*>(key_.data()));
    sodium_memzero(plain.data(), plain.size());
    // A failure is logged; the values stay in memory and the next change writes them all again.
    static_cast<void>(writeFileAtomic(dataFile_, sealed, /*ownerOnly=*/true));
}

std::vector<std::string> ProtectedStorage::keys() const {
    std::vector<std::string> names;
    for (const auto& [key, value] : values_) names.push_back(key);
    return names;
}

}  // namespace engine
