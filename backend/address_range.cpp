/*
 * Tests whether a textual IP address falls inside any of the given ranges. Both sides go through
 * the same parser, which folds IPv4-mapped IPv6 into IPv4, so they meet in one family before their
 * leading bits are compared. Text that does not parse gives an empty optional, and nothing is kept
 * between calls.
 */
#include "backend/address_range.h"

#include <boost/asio/ip/address.hpp>
#include <optional>

namespace backend {
namespace {

namespace ip = boost::asio::ip;

struct Range {
    ip::address base;
    unsigned bits = 0;
};

ip::address plain(const ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, a.to_v6());
    return a;
}

std::optional<ip::address> address(const std::string& text) {
    boost::system::error_code ec;
    auto a = ip::make_address(text, ec);
    if (ec) return std::nullopt;
    return plain(a);
}

std::optional<Range> range(const std::string& text) {
    const auto slash = text.find('/');
    auto base = address(text.substr(0, slash));
    if (!base) return std::nullopt;
    const unsigned width = base->is_v4() ? 32 : 128;
    Range r{*base, width};
    if (slash == std::string::npos) return r;
    const std::string bits = text.substr(slash + 1);
    // At most three digits, so stoul cannot throw; a sign, a space or a bare trailing slash is
    // refused.
    if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    r.bits = static_cast<unsigned>(std::stoul(bits));
    if (r.bits > width) return std::nullopt;
    return r;
}

template <std::size_t N>
bool samePrefix(const std::array<unsigned char, N>& a, const std::array<unsigned char, N>& b, unsigned bits) {
    for (std::size_t i = 0; i < N && bits > 0; ++i, bits = bits >= 8 ? bits - 8 : 0) {
        // A /20 compares two whole bytes, then four bits under the mask 0xF0; a /0 never enters
        // the loop and matches.
        const unsigned mask = bits >= 8 ? 0xFFu : (0xFFu << (8 - bits)) & 0xFFu;
        if ((a[i] & mask) != (b[i] & mask)) return false;
    }
    return true;
}

}  // namespace

bool isAddressRange(const std::string& text) { return range(text).has_value(); }

bool inAddressRanges(const std::string& text, const std::vector<std::string>& ranges) {
    auto a = address(text);
    if (!a) return false;
    for (const auto& entry : ranges) {
        auto r = range(entry);
        if (!r || r->base.is_v4() != a->is_v4()) continue;
        if (a->is_v4() ? samePrefix(a->to_v4().to_bytes(), r->base.to_v4().to_bytes(), r->bits)
                       : samePrefix(a->to_v6().to_bytes(), r->base.to_v6().to_bytes(), r->bits))
            return true;
    }
    return false;
}

}  // namespace backend
