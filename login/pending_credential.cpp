/*
 * Remembers a login change with an unknown outcome as three secure entries: a kind, an e-mail and
 * a password. The kind doubles as the marker that a change is pending, so insteadOf(), adopt() and
 * loggedIn() look at it first. keep() writes the entries, insteadOf() offers them in place of
 * another login, and loggedIn() settles them through adopt() or clear(), or leaves them alone when
 * the login says nothing about them.
 */
#include "login/pending_credential.h"

#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace {

const std::string kKind = "pending_kind";
const std::string kEmail = "pending_email";
const std::string kPassword = "pending_password";

// E-mails compare without regard to ASCII case; passwords are compared exactly.
bool sameEmail(const std::string& a, const std::string& b) { return engine::equalsIgnoringAsciiCase(a, b); }

std::optional<PendingCredential::Kind> pendingKind() {
    const std::string kind = MyConstant::getSecure(kKind);
    if (kind == "binding") return PendingCredential::Kind::Binding;
    if (kind == "password") return PendingCredential::Kind::Password;
    return std::nullopt;
}

}  // namespace

void PendingCredential::keep(Kind kind, const std::string& email, const std::string& password) {
    MyConstant::setSecure(kEmail, email);
    MyConstant::setSecure(kPassword, password);
    // Written last: if nothing was pending before, a stop ahead of this line leaves no marker, and
    // the half-kept change is ignored.
    MyConstant::setSecure(kKind, kind == Kind::Binding ? "binding" : "password");
}

ObjectUserLogin PendingCredential::stored() {
    ObjectUserLogin user;
    // A stored guest wins over a stored account, which is why adopt() has to drop the guest once
    // it is bound.
    if (MyConstant::getGuestEmail().empty()) {
        user.email = MyConstant::getSecure(MyConstant::KEY_EMAIL);
        user.password = MyConstant::getSecure(MyConstant::KEY_PASSWORD);
    } else {
        user.email = MyConstant::getGuestEmail();
        user.password = MyConstant::getGuestPassword();
    }
    return user;
}

std::optional<ObjectUserLogin> PendingCredential::insteadOf(const ObjectUserLogin& login) {
    const auto kind = pendingKind();
    // An empty e-mail would equal an empty guest e-mail below and bring in a binding that does not
    // concern this login.
    if (!kind || login.email.empty()) return std::nullopt;
    ObjectUserLogin pending;
    pending.email = MyConstant::getSecure(kEmail);
    pending.password = MyConstant::getSecure(kPassword);
    // A binding gives the guest's account a new e-mail; a new password keeps the e-mail.
    const bool replaces = *kind == Kind::Binding ? sameEmail(login.email, MyConstant::getGuestEmail())
                                                 : sameEmail(login.email, pending.email);
    if (!replaces || (pending.email == login.email && pending.password == login.password)) return std::nullopt;
    return pending;
}

void PendingCredential::adopt(const std::string& accountEmail) {
    const auto kind = pendingKind();
    if (!kind) return;
    const std::string password = MyConstant::getSecure(kPassword);
    const std::string email = accountEmail.empty() ? MyConstant::getSecure(kEmail) : accountEmail;
    // A guest who only changed the password stays a guest, so the account's entries are not
    // touched.
    if (*kind == Kind::Password && sameEmail(email, MyConstant::getGuestEmail())) {
        MyConstant::setGuestPassword(password);
    } else {
        // A bound guest is an account now: its e-mail and password are the device's login.
        MyConstant::setSecure(MyConstant::KEY_EMAIL, email);
        MyConstant::setSecure(MyConstant::KEY_PASSWORD, password);
        // The account's login is stored before the guest's goes, so the device has one to use at
        // every step.
        if (*kind == Kind::Binding) {
            MyConstant::setGuestEmail("");
            MyConstant::setGuestPassword("");
        }
    }
    engine::Log::info("The changed login is stored for the next start");
    clear();
}

void PendingCredential::clear() {
    // The kind goes first, the reverse of keep(): without it the other two are no longer read.
    for (const auto* key : {&kKind, &kEmail, &kPassword}) MyConstant::setSecure(*key, "");
}

void PendingCredential::loggedIn(const std::string& accountEmail, const ObjectUserLogin& used) {
    const auto kind = pendingKind();
    if (!kind) return;
    // Logging in with the pending password shows that the server made the change. If the old
    // credential of the same account worked instead, the change is dropped; a login that fits
    // neither case leaves it pending.
    if (MyConstant::getSecure(kPassword) == used.password &&
        (sameEmail(MyConstant::getSecure(kEmail), used.email) || sameEmail(accountEmail, used.email)))
        adopt(accountEmail);
    else if (*kind == Kind::Password ? sameEmail(MyConstant::getSecure(kEmail), accountEmail)
                                     : sameEmail(MyConstant::getGuestEmail(), used.email))
        clear();  // the old credential still works: the change never happened
}
