#include "backend/request_memory.h"

#include <cctype>
#include <stdexcept>

#include "backend/security.h"

namespace backend {

bool RequestMemory::validKey(const std::string& key) {
    if (key.size() < 16 || key.size() > 64) return false;
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

RequestMemory::Reply RequestMemory::once(const std::string& owner, const std::string& scope, const std::string& key,
                                         std::string_view request, std::int64_t now,
                                         const std::function<std::string()>& answer) {
    // Three digests keyed with the key, each of its own purpose: the row's identity tells
    // nothing of the sealing key, and the request's tells nothing of a password in its body.
    const std::string sealKey = security::keyedDigest(key, "answer\n" + scope);
    const RequestTicket ticket{security::keyedDigest(key, "request\n" + scope), owner,
                               security::keyedDigest(key, std::string("body\n").append(request))};
    std::string stored;
    switch (storage_.claimRequest(ticket, now, keepSeconds_, perOwner_, stored)) {
        case RequestClaim::Answered: {
            auto first = security::unseal(sealKey, stored);
            if (!first) throw std::runtime_error("a remembered answer does not open");
            return {Outcome::Repeated, std::move(*first)};
        }
        case RequestClaim::Running:
            return {Outcome::Running, {}};
        case RequestClaim::OtherRequest:
            return {Outcome::OtherRequest, {}};
        case RequestClaim::Mine:
            break;
    }
    std::string out;
    try {
        out = answer();
    } catch (...) {
        // The first failed without an answer: a repeat runs in its place. When even
        // that fails, the claim passes on with its age.
        try {
            storage_.dropRequest(ticket.id);
        } catch (...) {
        }
        throw;
    }
    storage_.answerRequest(ticket.id, security::seal(sealKey, out));
    return {Outcome::Ran, std::move(out)};
}

}  // namespace backend
