#pragma once
// Addresses and ranges of addresses ("192.0.2.7", "10.0.0.0/8", "2001:db8::/32"),
// for the proxies whose X-Forwarded-For the server believes.
#include <string>
#include <vector>

namespace backend {

// Whether `text` is an IPv4 or IPv6 address, alone or with a prefix length.
bool isAddressRange(const std::string& text);
// Whether `address` lies in one of `ranges`; an IPv4 address written as IPv6
// ("::ffff:192.0.2.7") counts as the IPv4 one.
bool inAddressRanges(const std::string& address, const std::vector<std::string>& ranges);

}  // namespace backend
