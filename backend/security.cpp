#include "backend/security.h"

#include <sodium.h>

#include <stdexcept>

namespace backend::security {
namespace {

std::string toHex(const std::string& raw) {
    std::string hex(raw.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    hex.pop_back();
    return hex;
}

}  // namespace

bool init() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::optional<std::string> hashPassword(std::string_view password, std::int64_t ops, std::int64_t memory) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), static_cast<unsigned long long>(ops),
                              static_cast<std::size_t>(memory), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

Gate::Ticket::Ticket(Gate& gate) : g(gate) {
    std::unique_lock lock(g.mutex_);
    const auto mine = g.next_++;
    g.open_.wait(lock, [&] { return g.serving_ == mine && g.free_ > 0; });
    ++g.serving_;
    --g.free_;
    // The next in line may fit too.
    g.open_.notify_all();
}

Gate::Ticket::~Ticket() {
    std::lock_guard lock(g.mutex_);
    ++g.free_;
    g.open_.notify_all();
}

int Gate::waiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(next_ - serving_);
}

int Gate::inside() const {
    std::lock_guard lock(mutex_);
    return limit_ - free_;
}

std::string randomHex(int bytes) {
    std::string raw(static_cast<std::size_t>(bytes), '\0');
    randombytes_buf(raw.data(), raw.size());
    std::string hex = toHex(raw);
    sodium_memzero(raw.data(), raw.size());
    return hex;
}

std::string newToken() { return randomHex(32); }

std::string tokenHash(std::string_view token) {
    std::string out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()),
                       reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return out;
}

std::string hexDigest(std::string_view text) { return toHex(tokenHash(text)); }

std::string keyedDigest(std::string_view key, std::string_view message) {
    if (key.size() < crypto_generichash_KEYBYTES_MIN || key.size() > crypto_generichash_KEYBYTES_MAX)
        throw std::invalid_argument("a digest key of 16 to 64 bytes");
    std::string out(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(key.data()), key.size());
    return out;
}

std::string seal(std::string_view key, std::string_view plain) {
    if (key.size() != crypto_secretbox_KEYBYTES) throw std::invalid_argument("a sealing key of 32 bytes");
    std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, reinterpret_cast<const unsigned char*>(key.data()));
    return out;
}

std::optional<std::string> unseal(std::string_view key, std::string_view sealed) {
    if (key.size() != crypto_secretbox_KEYBYTES) throw std::invalid_argument("a sealing key of 32 bytes");
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string out(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(key.data())) != 0)
        return std::nullopt;
    return out;
}

std::string randomCode(int length) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code;
    for (int i = 0; i < length; ++i)
        code += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
    return code;
}

std::string randomAddress() { return "0x" + randomHex(20); }

std::uint32_t randomBelow(std::uint32_t bound) { return bound == 0 ? 0 : randombytes_uniform(bound); }

}  // namespace backend::security
