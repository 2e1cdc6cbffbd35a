#pragma once
// Passwords, tokens and the random codes of new accounts, all from libsodium.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace backend::security {

// Initialises libsodium once; false when the system has no usable randomness.
bool init();

// argon2id in libsodium's self-describing text form; nothing when out of memory.
std::optional<std::string> hashPassword(std::string_view password, std::int64_t ops, std::int64_t memory);
bool verifyPassword(const std::string& hash, std::string_view password);

// Lets at most `limit` callers in at once; the others wait their turn, first
// come first served. It bounds the memory the password hashes hold together.
class Gate {
public:
    explicit Gate(int limit) : limit_(limit), free_(limit) {}
    template <class F>
    auto pass(F&& f) {
        Ticket t(*this);
        return f();
    }
    // Callers waiting for their turn, and callers inside, now.
    int waiting() const;
    int inside() const;

private:
    struct Ticket {
        Gate& g;
        explicit Ticket(Gate& gate);
        ~Ticket();
    };
    mutable std::mutex mutex_;
    std::condition_variable open_;
    const int limit_;
    int free_;
    std::uint64_t next_ = 0, serving_ = 0;
};

// A fresh bearer token: 32 random bytes as 64 hex digits.
std::string newToken();
// What is stored of a token: its SHA-256, as 32 raw bytes.
std::string tokenHash(std::string_view token);

// SHA-256 of a text as 64 hex digits, for keys that should not show what they stand for.
std::string hexDigest(std::string_view text);

// 32 bytes of BLAKE2b over `message` keyed with `key` (16 to 64 bytes): only a
// holder of the key can make them or tell what they stand for.
std::string keyedDigest(std::string_view key, std::string_view message);
// `plain` sealed with a 32-byte key (XSalsa20-Poly1305, a fresh nonce in front).
std::string seal(std::string_view key, std::string_view plain);
// What seal() sealed; nothing when the bytes were sealed with another key or changed.
std::optional<std::string> unseal(std::string_view key, std::string_view sealed);

// `length` characters from an alphabet without look-alike letters and digits.
std::string randomCode(int length);
// A wallet address: "0x" and 40 hex digits.
std::string randomAddress();
std::string randomHex(int bytes);
// Uniform in [0, bound).
std::uint32_t randomBelow(std::uint32_t bound);

}  // namespace backend::security
