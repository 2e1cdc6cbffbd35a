// Certificates are verified: a server the client does not trust is a
// transport failure, and one it trusts is reached over a reused connection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/core/world.h"
#include "engine/http/http_client.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

using engine::http::Client;
using engine::http::Response;

struct TlsFixture : ::testing::Test {
    testsupport::TempFolder folder;
    // Both paths are built from folder, which must therefore stay declared before them.
    std::string cert = (folder / "cert.pem").string();
    std::string key = (folder / "key.pem").string();
    engine::ManualClock clock;
    engine::World world{clock};

    // The address is given as a subjectAltName entry because clients match a numeric host against
    // the IP entries there.
    void SetUp() override {
        // A fresh self-signed certificate for 127.0.0.1, made for this test only.
        const std::string cmd =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key + "' -out '" + cert + "' >/dev/null 2>&1";
        // Skipping in SetUp() also keeps the test body from running, so no server starts with
        // missing files.
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no openssl to make a test certificate";
    }

    Response get(Client& http, const std::string& url) {
        // This runs on each call, so a client used twice is attached twice, and its open
        // connection has to survive that.
        http.attach(world);
        std::optional<Response> got;
        engine::http::Request request;
        request.url = url;
        http.send(request, [&](const Response& r) { got = r; });
        EXPECT_TRUE(testsupport::frameUntil(
            world, [&] { return got.has_value(); }, [&] { http.waitForActivity(10); }));
        return got.value_or(Response{});
    }
};

TEST_F(TlsFixture, AnUntrustedCertificateIsATransportFailure) {
    testsupport::ScriptedServer server(cert, key);
    server.script("/x", testsupport::ScriptedAnswer{200, "{}"});
    Client http;
    auto r = get(http, server.baseUrl() + "x");
    EXPECT_FALSE(r.ok);
    // The default client knows nothing of this self-signed certificate. The error must name the
    // certificate, which tells this apart from a server that cannot be reached.
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
}

TEST_F(TlsFixture, ATrustedCertificateIsAcceptedAndTheConnectionReused) {
    testsupport::ScriptedServer server(cert, key);
    server.script("/x", testsupport::ScriptedAnswer{200, "{\"ok\":1}"});
    engine::http::Settings settings;
    // A self-signed certificate is its own issuer, so listing it as an authority lets verification
    // succeed while it stays switched on.
    settings.caFile = cert;
    Client http(settings);
    for (int i = 0; i < 2; ++i) {
        auto r = get(http, server.baseUrl() + "x");
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.body, "{\"ok\":1}");
    }
    auto rec = server.received("/x");
    ASSERT_EQ(rec.size(), 2u);
    // Equal ports mean that the second request needed no new TLS handshake.
    EXPECT_EQ(rec[0].remotePort, rec[1].remotePort);
}

}  // namespace
