// NetworkManager against servers on loopback: plain HTTP, a server that never answers, an address
// nothing listens on, and HTTPS with a certificate made here.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>

#include "OnlineWorld.h"
#include "online/BaseProtocol.h"
#include "online/UserController.h"

namespace jamgrid::test {
namespace {

// Collects the answers to one request. Both counters go up on every call, so a second answer shows
// as a count above one. The callbacks hold `this`, so an Outcome must stay in place until its
// request has been answered.
struct Outcome {
  int successes = 0, failures = 0;
  std::string body, error;
  NetworkManager::RequestSuccessDelegate Ok() {
    return [this](const std::string& b) {
      ++successes;
      body = b;
    };
  }
  NetworkManager::RequestFailDelegate Fail() {
    return [this](const std::string& e) {
      ++failures;
      error = e;
    };
  }
  bool Done() const { return successes + failures > 0; }
};

class HttpTest : public OnlineWorld {
 protected:
  HttpTest() {
    server.Http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello there", "text/plain");
    });
    server.Http().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // The answer joins the content type and the body with a bar, so one string comparison checks
    // both the header and the bytes that arrived.
    server.Http().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      const std::string echo = HeaderOf(req, "Content-Type") + "|" + req.body;
      res.set_content(echo, "text/plain");
    });
  }
  LoopbackServer server;
};

TEST_F(HttpTest, GetAndPostAnswerOnALaterFrameWithTheBodyAsSent) {
  Outcome get, post;
  NetworkManager& net = NetworkManager::Instance();
  net.SendGetRequest(server.Url() + "/hello", get.Ok(), get.Fail());
  const std::string json = "{\"name\":\"J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC\"}";  // non-ASCII, as UTF-8
  net.SendPostRequest(server.Url() + "/echo", json, post.Ok(), post.Fail());
  // Checked before any frame is stepped: callers may rely on their callbacks not running while the
  // send call is still on the stack.
  EXPECT_FALSE(get.Done() || post.Done()) << "never inside the call";
  ASSERT_TRUE(StepUntil([&] { return get.Done() && post.Done(); }));
  EXPECT_EQ(get.successes, 1);
  EXPECT_EQ(get.failures, 0);
  EXPECT_EQ(get.body, "hello there");
  EXPECT_EQ(post.successes, 1);
  EXPECT_EQ(post.body, "application/json|" + json) << "the same bytes, no byte-order mark";
  // A few more frames give a wrongly repeated answer time to arrive; the sum must stay at 2, one
  // for each request.
  Step(5);
  EXPECT_EQ(get.successes + get.failures + post.successes + post.failures, 2) << "each answered once";
}

// Three different causes, a port without a listener, an error status and a scheme that is not
// HTTP, must look alike to the caller: one failure, no success and a text.
TEST_F(HttpTest, FailuresEndInTheFailureCallbackWithAText) {
  Outcome refused, missing, bad;
  NetworkManager& net = NetworkManager::Instance();
  net.SendGetRequest("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", refused.Ok(), refused.Fail());
  net.SendGetRequest(server.Url() + "/missing", missing.Ok(), missing.Fail());
  net.SendGetRequest("ftp://127.0.0.1/x", bad.Ok(), bad.Fail());
  EXPECT_FALSE(bad.Done()) << "even a refused address answers on a later frame";
  ASSERT_TRUE(StepUntil([&] { return refused.Done() && missing.Done() && bad.Done(); }));
  for (const Outcome* o : {&refused, &missing, &bad}) {
    EXPECT_EQ(o->successes, 0);
    EXPECT_EQ(o->failures, 1);
    EXPECT_FALSE(o->error.empty());
  }
  // Only the status text is compared word for word; for the other two it is enough that there is
  // one.
  EXPECT_EQ(missing.error, "HTTP status 404");
}

TEST_F(HttpTest, ARequestThatNeverAnswersEndsAfterTheTimeOut) {
  SilentServer silent;
  // Shortened so that the test need not wait long. The ten frames below must pass without an
  // answer, which shows that the request really waits.
  NetworkManager::TimeoutSeconds = 1;
  Outcome o;
  NetworkManager::Instance().SendGetRequest(silent.Url() + "/robots.txt", o.Ok(), o.Fail());
  Step(10);
  EXPECT_FALSE(o.Done());
  ASSERT_TRUE(StepUntil([&] { return o.Done(); }, 10));
  EXPECT_EQ(o.failures, 1);
  EXPECT_NE(o.error.find("timed out"), std::string::npos) << o.error;
}

TEST_F(HttpTest, AnAnswerPastTheCapStopsItsTransferWithTheReason) {
  // 262144 bytes. The sized cases lie at half of that and at one byte more than it.
  const size_t cap = 256 * 1024;
  NetworkManager::MaxAnswerBytes = cap;
  // Atomic because the server's handler adds to it on another thread while the test reads it.
  std::atomic<size_t> streamed{0};
  // The digits in the path set the length of the answer, so one handler serves both sized cases.
  server.Http().Get("/sized/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.matches[1]), 'a'), "text/plain");
  });
  // No length given, far more than the cap, in pieces: stopped while it streams.
  server.Http().Get("/endless", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
      const std::string piece(16 * 1024, 'b');
      // Returning false ends the transfer. That happens when the client has gone and the write
      // fails, or after about 16 MiB, so the handler stops even if the client never cuts it off.
      if (streamed > 64 * cap || !sink.write(piece.data(), piece.size())) return false;
      streamed += piece.size();
      return true;
    });
  });
  struct Case {
    std::string path;
    bool fits;
  } cases[] = {
      {"/sized/" + std::to_string(cap / 2), true},
      {"/sized/" + std::to_string(cap + 1), false},  // refused on its declared length
      {"/endless", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Outcome o;
    NetworkManager::Instance().SendGetRequest(server.Url() + c.path, o.Ok(), o.Fail());
    ASSERT_TRUE(StepUntil([&] { return o.Done(); }, 10));
    if (c.fits) {
      EXPECT_EQ(o.successes, 1);
      EXPECT_EQ(o.body.size(), cap / 2);
    } else {
      EXPECT_EQ(o.failures, 1);
      // The message must hold the cap in bytes and the name of the setting, so that a reader of
      // the log knows what to change.
      EXPECT_NE(o.error.find("larger than " + std::to_string(cap) + " bytes (httpMaxAnswerBytes)"), std::string::npos)
          << o.error;
    }
  }
  // 8 MiB is half of the point where the handler gives up by itself, so staying below it proves
  // that the client ended the transfer. The room above the cap allows for data already in the
  // socket buffers.
  EXPECT_LT(streamed.load(), 32 * cap) << "the endless answer was cut off early";
  // The cap is static, so the default goes back in for whatever runs next.
  NetworkManager::MaxAnswerBytes = HttpSettings{}.MaxAnswerBytes;
}

TEST_F(HttpTest, VersionAsksTheAppServerAndBaseProtocolWritesItsHead) {
  server.Http().Get("/version", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"version\":\"1.2.3\"}", "application/json");
  });
  UserController::BASE_URL = server.Url();
  Outcome o;
  UserController::Version(o.Ok(), o.Fail());
  ASSERT_TRUE(StepUntil([&] { return o.Done(); }));
  EXPECT_EQ(o.body, "{\"version\":\"1.2.3\"}");

  BaseProtocol p;
  const std::string text = p.Serialize();
  // Finding the text at position 0 means it starts with it. The tick differs from run to run, so
  // only the head before it and the tail after it are compared.
  EXPECT_EQ(text.rfind("{\"Version\":\"0.0.1\",\"Tick\":", 0), 0u) << text;
  EXPECT_NE(text.find(",\"Valid\":false}"), std::string::npos) << text;
  // 2000-01-01 00:00 UTC is 630822816000000000 ticks after 0001-01-01.
  EXPECT_EQ(BaseProtocol::TicksOf(std::chrono::sys_days{std::chrono::year{2000} / 1 / 1}), 630822816000000000LL);
}

// ---- HTTPS ----

// A self-signed certificate for 127.0.0.1, written as PEM files into a scratch folder.
struct TestCertificate {
  std::filesystem::path dir, cert, key;
  TestCertificate() {
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    dir = std::filesystem::temp_directory_path() / ("jamgrid-cert-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    cert = dir / "cert.pem";
    key = dir / "key.pem";
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* x = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour ago until a day from now, so a small difference between clocks does not
    // make it invalid.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600 * 24);
    X509_set_pubkey(x, pkey);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, and the certificate is signed below with its own key,
    // which makes it self-signed.
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // The address has to be among the alternative names for a client to match it against the URL,
    // and the CA flag lets the certificate act as its own authority when it is named as trusted.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(x, ext, -1);
      // X509_add_ext adds a copy, so the original is still ours to free.
      X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers all the fields and extensions set above; a
    // later change would make it invalid.
    X509_sign(x, pkey, EVP_sha256());
    FILE* f = std::fopen(cert.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(key.c_str(), "w");
    PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    // The certificate holds its own reference to the key, so both are freed here.
    X509_free(x);
    EVP_PKEY_free(pkey);
  }
  ~TestCertificate() { std::filesystem::remove_all(dir); }
};

TEST_F(HttpTest, HttpsIsVerifiedAndTrustsTheCertificateNamedByCaFile) {
  TestCertificate certificate;
  // Declared after the certificate and so destroyed before it: the PEM files exist for as long as
  // the server does.
  LoopbackServer tls(std::make_unique<httplib::SSLServer>(certificate.cert.c_str(), certificate.key.c_str()));
  tls.Http().Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });

  Outcome untrusted;
  NetworkManager::CaFile = "";
  NetworkManager::Instance().SendGetRequest(tls.Url("https") + "/hello", untrusted.Ok(), untrusted.Fail());
  ASSERT_TRUE(StepUntil([&] { return untrusted.Done(); }));
  EXPECT_EQ(untrusted.failures, 1) << "a certificate no authority signed is refused";

  Outcome trusted;
  // The server and path are the same as before, so the different result comes from CaFile alone.
  // It also shows that a new value counts for requests sent after it is set.
  NetworkManager::CaFile = certificate.cert.string();
  NetworkManager::Instance().SendGetRequest(tls.Url("https") + "/hello", trusted.Ok(), trusted.Fail());
  ASSERT_TRUE(StepUntil([&] { return trusted.Done(); }));
  NetworkManager::CaFile = "";
  EXPECT_EQ(trusted.successes, 1) << trusted.error;
  EXPECT_EQ(trusted.body, "secret");
}

}  // namespace
}  // namespace jamgrid::test
