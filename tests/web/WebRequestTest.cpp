// Web requests against real servers on loopback: how each kind of answer ends, the limits on redirects,
// body size, time and schemes, TLS verification, and that transfers never hold up the main thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "WebTestSupport.h"
#include "platform/json/JsonReader.h"
#include "platform/web/curl/CurlTransport.h"
#include "tests/support/LoopbackPorts.h"

namespace engine {
namespace {

using testing::ClosedLoopbackPort;
using testing::Fetch;
using testing::LoopbackServer;
using testing::Outcome;

// Taken from the default limits rather than written out, so the routes and checks at the edge of
// the limit follow it when it changes.
const std::size_t bodyLimit = WebLimits{}.maxBodyBytes;

// Every route the plain server offers, as a small site that misbehaves in all the ways the tests need.
void AddRoutes(LoopbackServer& site) {
    auto& http = site.Http();
    http.Get("/json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"AppVersion": "1.2"})", "application/json");
    });
    http.Get("/json-as-text", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"a": 1})", "text/plain");
    });
    // The line break in this body lets a test check that a parse error does not carry a carriage
    // return into its text.
    http.Get("/html-as-json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>\r\nnot json</html>", "application/json");
    });
    http.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("", "application/json");
    });
    http.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(R"({"error": "broken"})", "application/json");
    });
    // This route and the next sit on either side of the limit: exactly bodyLimit bytes must pass,
    // and one byte more must fail.
    http.Get("/at-limit", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(bodyLimit, 'x'), "text/plain");
    });
    http.Get("/over-limit", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(bodyLimit + 1, 'x'), "text/plain");
    });
    // No declared length: the limit must hold as the bytes arrive.
    http.Get("/over-limit-chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            // The offset counts the bytes already sent. The comparison is strict, so at an offset
            // of exactly bodyLimit one more block still goes out and the whole body is sure to be
            // longer than the limit.
            if (offset > bodyLimit) {
                sink.done();
                return true;
            }
            std::string block(64 * 1024, 'y');
            return sink.write(block.data(), block.size());
        });
    });
    http.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    // The number in the path is how many redirects are left: /hops/2 leads to /hops/1, then to
    // /hops/0, which answers with JSON after two redirects.
    http.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int left = std::stoi(req.matches[1]);
        if (left == 0)
            res.set_content(R"({"arrived": true})", "application/json");
        else
            res.set_redirect("/hops/" + std::to_string(left - 1));
    });
    // The handler stays in Hold() until the test or the site's destructor releases it. It then
    // answers "late", which only a client still connected gets to read.
    http.Get("/hang", [&site](const httplib::Request&, httplib::Response& res) {
        site.Hold();
        res.set_content("late", "text/plain");
    });
    // Sends back what arrived, as content type, X-Test header and body joined by bars, so that one
    // comparison checks all three.
    http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(
            req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Test") + "|" + req.body,
            "text/plain");
    });
}

// Gives each test its own site and a transport with default limits. Members are destroyed in
// reverse order, so the transport ends its transfers first, and the site then releases handlers
// still held and joins its thread.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The routes must be in place before Listen(), since the server thread reads them from
        // then on.
        AddRoutes(site);
        site.Listen();
    }
    LoopbackServer site;
    CurlTransport transport;
};

// One path with the result expected of it. The status is that of the last answer received, so it
// can be 200 or 302 even where the request as a whole fails.
struct KindCase {
    std::string path;
    WebResultKind kind;
    long status;
};

// Runs the plain site's routes through one table. The pairs around a limit matter most: /at-limit
// against /over-limit for the body, and /hops/5 against /hops/6 for redirects, where five are
// followed and a sixth is refused with its 302 kept as the status. An oversized body keeps its
// 200, because the failure came after the status line.
TEST_F(WebRequestTest, EachAnswerEndsAsItsResultKind) {
    const std::vector<KindCase> cases = {
        {"/json", WebResultKind::Success, 200},
        {"/json-as-text", WebResultKind::Success, 200},
        {"/empty", WebResultKind::Success, 200},
        {"/at-limit", WebResultKind::Success, 200},
        {"/missing", WebResultKind::ProtocolError, 404},
        {"/fail", WebResultKind::ProtocolError, 500},
        {"/over-limit", WebResultKind::DataProcessingError, 200},
        {"/over-limit-chunked", WebResultKind::DataProcessingError, 200},
        {"/hops/5", WebResultKind::Success, 200},
        {"/hops/6", WebResultKind::ConnectionError, 302},
        {"/loop", WebResultKind::ConnectionError, 302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome out = Fetch(WebRequest::Get(site.Url(c.path), transport));
        EXPECT_EQ(out.kind, c.kind) << WebResultKindName(out.kind) << ": " << out.errorText;
        EXPECT_EQ(out.status, c.status);
        // Holds in both directions: a success has no error text, and every other kind must have
        // some.
        EXPECT_EQ(out.errorText.empty(), c.kind == WebResultKind::Success) << out.errorText;
        // Checked for failures too, so a body cut off at the limit may not be handed over with
        // more bytes than the limit allows.
        EXPECT_LE(out.body.size(), bodyLimit);
    }
}

TEST_F(WebRequestTest, AnswersKeepTheirBodyAndStatusLine) {
    Outcome ok = Fetch(WebRequest::Get(site.Url("/json"), transport));
    EXPECT_EQ(ok.body, R"({"AppVersion": "1.2"})");
    // The awaiting routine must go on in the test's own thread, whichever thread carried the
    // transfer.
    EXPECT_EQ(ok.resumedOn, std::this_thread::get_id());

    Outcome failed = Fetch(WebRequest::Get(site.Url("/fail"), transport));
    // For a protocol error the text is the status line as the server sent it, and the body is kept
    // as well, so a caller can read the server's explanation.
    EXPECT_EQ(failed.errorText, "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(failed.body, R"({"error": "broken"})");

    Outcome arrived = Fetch(WebRequest::Get(site.Url("/hops/3"), transport));
    EXPECT_EQ(arrived.body, R"({"arrived": true})") << "a redirect's own body is not the answer";
}

// Only the first address gets as far as a connection attempt, on a port where nothing listens. The
// others are turned away for their form or scheme. The ftp address uses the site's open port, so a
// closed port cannot be the reason it fails.
TEST_F(WebRequestTest, UnreachableHostsAndForeignSchemesAreConnectionErrors) {
    const std::vector<std::string> urls = {
        "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/status",
        "file:///etc/passwd",
        "ftp://127.0.0.1:" + std::to_string(site.Port()) + "/",
        "not an address",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        Outcome out = Fetch(WebRequest::Get(url, transport));
        EXPECT_EQ(out.kind, WebResultKind::ConnectionError);
        EXPECT_FALSE(out.errorText.empty());
        EXPECT_TRUE(out.body.empty());
    }
}

// A transport that only notes what it was asked to fetch and answers at once.
class RecordingTransport : public WebTransport {
public:
    // Completes the request before returning, so no scheduler or thread is needed to get the
    // answer. The id returned is the number of requests so far, 1 for the first.
    uint64_t Start(WebTransfer transfer, Completion<WebResponse> done) override {
        asked.push_back(transfer.url);
        WebResponse answer;
        answer.kind = WebResultKind::Success;
        answer.status = 200;
        answer.body = "fetched";
        done.Complete(std::move(answer));
        return asked.size();
    }
    // Nothing is left to cancel, as each request is already complete when Start returns.
    void Cancel(uint64_t) override {}
    std::vector<std::string> asked;
};

// Checks the address rule from both sides, with a recording transport in place of a network.
// Refused addresses must fail with their own error text and leave the list of fetched addresses
// empty, while accepted ones must arrive in it unchanged.
TEST(WebAddressTest, AnAddressThatIsNotAbsoluteNeverReachesTheTransport) {
    const std::vector<std::string> relative = {
        "policies/privacy-policy.txt",
        "/policies/privacy-policy.txt",
        "127.0.0.1:8080/status",
        "localhost/status",
        "//127.0.0.1/status",
        "http:/127.0.0.1/status",
        "http://",
        "https:///status",
        "http://:8080/status",
        "http://user@/status",
        "file:///etc/passwd",
        "ftp://127.0.0.1/",
        "",
    };
    for (const auto& url : relative) {
        SCOPED_TRACE(url);
        RecordingTransport transport;
        EXPECT_FALSE(IsAbsoluteWebAddress(url));
        // GET and POST are built by separate functions, so each must refuse the address by itself.
        for (bool post : {false, true}) {
            Outcome out =
                Fetch(post ? WebRequest::Post(url, "{}", "a/b", transport) : WebRequest::Get(url, transport));
            EXPECT_EQ(out.kind, WebResultKind::ConnectionError);
            EXPECT_NE(out.errorText.find("not an absolute"), std::string::npos) << out.errorText;
        }
        // The message is evaluated only when the check fails, which is when the list has an entry,
        // so front() is not called on an empty one.
        EXPECT_TRUE(transport.asked.empty()) << "sent on: " << transport.asked.front();
    }
    // These are the edges of what counts as absolute: a scheme in capitals, a host with no path, a
    // query straight after the host, and a user name before it.
    for (const std::string url :
         {"http://127.0.0.1:8080/status", "HTTPS://example.invalid", "http://h?q", "https://user@host/p"}) {
        SCOPED_TRACE(url);
        RecordingTransport transport;
        EXPECT_TRUE(IsAbsoluteWebAddress(url));
        // Success can only come from the recording transport here, since it answers 200 for any
        // address without connecting.
        EXPECT_EQ(Fetch(WebRequest::Get(url, transport)).kind, WebResultKind::Success);
        EXPECT_EQ(transport.asked, std::vector<std::string>{url});
    }
}

// A request succeeds or fails by its transfer alone, and whether the body is JSON is found out by
// parsing it. So JSON sent as plain text parses, while HTML or an empty body labelled as JSON is a
// successful request whose parse fails.
TEST_F(WebRequestTest, TheContentTypeDoesNotDecideWhatParses) {
    Outcome text = Fetch(WebRequest::Get(site.Url("/json-as-text"), transport));
    EXPECT_TRUE(ParseJsonObject(text.body).Ok());
    Outcome html = Fetch(WebRequest::Get(site.Url("/html-as-json"), transport));
    ASSERT_EQ(html.kind, WebResultKind::Success);
    auto parsed = ParseJsonObject(html.body);
    ASSERT_FALSE(parsed.Ok());
    // The body has a carriage return in it, and the error text must stay free of it even if it
    // quotes the body.
    EXPECT_EQ(parsed.ErrorText().find('\r'), std::string::npos);
    Outcome empty = Fetch(WebRequest::Get(site.Url("/empty"), transport));
    EXPECT_FALSE(ParseJsonObject(empty.body).Ok());
}

TEST_F(WebRequestTest, PostSendsItsBodyAndHeaders) {
    WebRequest request = WebRequest::Post(site.Url("/echo"), R"({"n":1})", "application/json", transport);
    // The header must be set before Fetch, which takes the request over and sends it.
    request.SetHeader("X-Test", "yes");
    Outcome out = Fetch(std::move(request));
    EXPECT_EQ(out.kind, WebResultKind::Success);
    EXPECT_EQ(out.body, R"(application/json|yes|{"n":1})");
}

TEST_F(WebRequestTest, TheTotalTimeOutEndsAsAConnectionError) {
    WebLimits shortLimits;
    // Far shorter than the time the handler holds on, so the client's limit is what ends the
    // request. The handler is still waiting then, and the fixture's site releases it when it is
    // destroyed.
    shortLimits.totalTimeout = std::chrono::milliseconds(300);
    CurlTransport impatient(shortLimits);
    Outcome out = Fetch(WebRequest::Get(site.Url("/hang"), impatient));
    EXPECT_EQ(out.kind, WebResultKind::ConnectionError);
    // The first letter is left out so that both "Timed out" and "timed out" match.
    EXPECT_NE(out.errorText.find("imed out"), std::string::npos) << out.errorText;
}

// A listener whose queue of pending connections is full: the kernel drops further connection attempts,
// so a client's connect never completes and only its connect time-out ends it.
class FullListener {
public:
    // Nothing accepts these connections, so they stay in the queue and fill it. The sockets are
    // non-blocking because a connect to a full queue would otherwise hang the constructor, and
    // their results are ignored because an attempt still in progress is expected.
    FullListener() {
        testsupport::LoopbackListener bound = testsupport::ListenOnLoopback(0);
        listener = bound.fd;
        port = bound.port;
        for (int i = 0; i < 4; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<const sockaddr*>(&bound.address), sizeof bound.address);
            fillers.push_back(fd);
        }
    }
    // The fillers stay open until here, because closing them earlier could let a waiting client's
    // connect go through.
    ~FullListener() {
        for (int fd : fillers) close(fd);
        close(listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/status"; }

private:
    int listener = -1;
    int port = 0;
    std::vector<int> fillers;
};

TEST_F(WebRequestTest, TheConnectTimeOutEndsAsAConnectionError) {
    FullListener full;
    WebLimits limits;
    limits.connectTimeout = std::chrono::milliseconds(300);
    // Much longer than the connect limit, so that the 300 ms connect time-out is what ends the
    // request and not the total one.
    limits.totalTimeout = std::chrono::seconds(120);
    CurlTransport transport(limits);
    Outcome out = Fetch(WebRequest::Get(full.Url(), transport));
    EXPECT_EQ(out.kind, WebResultKind::ConnectionError);
    EXPECT_NE(out.errorText.find("Failed to connect"), std::string::npos) << out.errorText;
}

// While a server says nothing, the frames go on, and overlapping requests each end with their own answer.
TEST_F(WebRequestTest, FramesGoOnWhileRequestsWaitAndEachGetsItsOwnAnswer) {
    // The three requests share one transport and overlap. Each routine writes to its own outcome
    // and flag, which are locals here and must outlive the transfers.
    RoutineScheduler scheduler;
    Outcome hung, quick, failing;
    bool hungDone = false, quickDone = false, failingDone = false;
    scheduler.Start(testing::FetchInto(WebRequest::Get(site.Url("/hang"), transport), hung, hungDone));
    scheduler.Start(testing::FetchInto(WebRequest::Get(site.Url("/json"), transport), quick, quickDone));
    scheduler.Start(testing::FetchInto(WebRequest::Get(site.Url("/fail"), transport), failing, failingDone));
    // Waiting for AnyHolding() as well shows that the slow request has reached its handler.
    // Without it, hungDone could be false merely because that request had not been sent yet.
    ASSERT_GE(testing::TickUntil(scheduler, [&] { return quickDone && failingDone && site.AnyHolding(); }),
              0);
    EXPECT_FALSE(hungDone);
    EXPECT_EQ(quick.kind, WebResultKind::Success);
    EXPECT_EQ(failing.kind, WebResultKind::ProtocolError);
    // From here the held handler can answer, and its request must still end with its own body
    // after the other two have finished.
    site.Release();
    ASSERT_GE(testing::TickUntil(scheduler, [&] { return hungDone; }), 0);
    EXPECT_EQ(hung.body, "late");
}

// Ending the transport (as the app does when it quits) ends what is in flight without waiting for the
// silent server, and a request released in flight is cancelled.
TEST_F(WebRequestTest, QuittingDoesNotWaitForASilentServer) {
    // Kept on the heap so the test can destroy it in the middle of a transfer, while the scheduler
    // and the outcome live on.
    auto ending = std::make_unique<CurlTransport>();
    RoutineScheduler scheduler;
    Outcome out;
    bool finished = false;
    scheduler.Start(testing::FetchInto(WebRequest::Get(site.Url("/hang"), *ending), out, finished));
    ASSERT_GE(testing::TickUntil(scheduler, [&] { return site.AnyHolding(); }), 0);
    // Only once the handler is known to be holding, so that the transport goes while its server is
    // silent.
    ending.reset();
    // A handler still in the gate proves that the destructor returned before any answer was sent.
    EXPECT_TRUE(site.AnyHolding()) << "the transport waited for the server to answer";
    // The routine must still be resumed after its transport is gone, with a connection error
    // rather than being left waiting.
    ASSERT_GE(testing::TickUntil(scheduler, [&] { return finished; }), 0);
    EXPECT_EQ(out.kind, WebResultKind::ConnectionError);
}

// Takes the request by reference, unlike Fetch, so that the test keeps it and can release it
// during the transfer. Both arguments must outlive the routine.
Routine SendAndNote(WebRequest& request, bool& resumed) {
    co_await request.Send();
    resumed = true;
}

TEST_F(WebRequestTest, ReleasingARequestInFlightCancelsIt) {
    WebRequest request = WebRequest::Get(site.Url("/hang"), transport);
    RoutineScheduler scheduler;
    bool resumed = false;
    auto handle = scheduler.Start(SendAndNote(request, resumed));
    ASSERT_GE(testing::TickUntil(scheduler, [&] { return site.AnyHolding(); }), 0);
    // The routine is stopped before the request is released, so the cancellation that follows has
    // nobody to resume.
    scheduler.Stop(handle);
    request.Release();
    // Release() only asks for the end: the result is still InProgress right after it, and the
    // request becomes done in a later tick.
    EXPECT_EQ(request.Result(), WebResultKind::InProgress);
    ASSERT_GE(testing::TickUntil(scheduler, [&] { return request.IsDone(); }), 0);
    // Reaching the end of the transfer must not wake a routine that was stopped.
    EXPECT_FALSE(resumed);
}

// Certificates made for the test by the openssl tool: one for 127.0.0.1, one for another host name.
class TlsTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, since making RSA keys is slow, and the tests only read the
    // files.
    static void SetUpTestSuite() {
        folder = new std::filesystem::path(testing::ScratchFolder("tls"));
        MakeCertificate("right", "IP:127.0.0.1");
        MakeCertificate("wrong", "DNS:elsewhere.invalid");
    }
    // Frees the path object only; the certificate files stay on disk.
    static void TearDownTestSuite() { delete folder; }

    // Writes name.key and name.pem, so "right" gives right.key and right.pem. The certificate
    // signs itself, which lets the same file serve as the server's certificate and as the
    // authority a client trusts. The key has no passphrase, so the server can load it unattended.
    // Both certificates share a subject and differ in the alternative name, which is what host
    // checking goes by.
    static void MakeCertificate(const std::string& name, const std::string& altName) {
        const auto base = (*folder / name).string();
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=pulvano-test"
            " -addext subjectAltName=" +
            altName + " -keyout '" + base + ".key' -out '" + base + ".pem' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static std::string Pem(const std::string& name) { return (*folder / (name + ".pem")).string(); }
    static std::string Key(const std::string& name) { return (*folder / (name + ".key")).string(); }

    // Uses a new transport for each call, so no connection or trust setting carries over from an
    // earlier fetch.
    static Outcome FetchTrusting(const std::string& caFile, const std::string& url) {
        WebLimits limits;
        limits.caFile = caFile;
        CurlTransport transport(limits);
        return Fetch(WebRequest::Get(url, transport));
    }

    static std::filesystem::path* folder;
};
std::filesystem::path* TlsTest::folder = nullptr;

// Separates the two checks a client makes. Trusting the right certificate succeeds; the same
// server fails when its authority is unknown; and a trusted certificate fails when its name does
// not match the address 127.0.0.1.
TEST_F(TlsTest, CertificatesAndHostNamesAreVerified) {
    LoopbackServer right(Pem("right"), Key("right"));
    right.Http().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    right.Listen();
    LoopbackServer wrong(Pem("wrong"), Key("wrong"));
    wrong.Http().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    wrong.Listen();

    EXPECT_EQ(FetchTrusting(Pem("right"), right.Url("/ok")).kind, WebResultKind::Success);
    // The system's authorities do not know the test's certificate.
    Outcome unknown = FetchTrusting("", right.Url("/ok"));
    EXPECT_EQ(unknown.kind, WebResultKind::ConnectionError);
    EXPECT_NE(unknown.errorText.find("certificate"), std::string::npos) << unknown.errorText;
    // Trusted, but made for another host.
    Outcome elsewhere = FetchTrusting(Pem("wrong"), wrong.Url("/ok"));
    EXPECT_EQ(elsewhere.kind, WebResultKind::ConnectionError);
    // The error names the host that was asked for, which tells a name mismatch from an untrusted
    // authority.
    EXPECT_NE(elsewhere.errorText.find("127.0.0.1"), std::string::npos) << elsewhere.errorText;
}

// Compares two redirects from the same secure server. /down points to a plain address and must end
// with the 302 itself, while /across stays on HTTPS and must succeed, so it is the change of
// scheme that is refused and not redirects over TLS.
TEST_F(TlsTest, ARedirectFromHttpsToHttpIsNotFollowed) {
    LoopbackServer plain;
    plain.Http().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    plain.Listen();
    LoopbackServer secure(Pem("right"), Key("right"));
    secure.Http().Get("/down", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.Url("/ok"));
    });
    secure.Http().Get("/across",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    secure.Http().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    secure.Listen();

    Outcome down = FetchTrusting(Pem("right"), secure.Url("/down"));
    EXPECT_EQ(down.kind, WebResultKind::ConnectionError);
    EXPECT_EQ(down.status, 302) << "the redirect came, but was not followed: " << down.errorText;
    EXPECT_EQ(FetchTrusting(Pem("right"), secure.Url("/across")).kind, WebResultKind::Success);
}

// Whichever hop the downgrade comes at, a request that has been over TLS never goes on in the clear, and
// the plain server never sees the request.
TEST_F(TlsTest, ARequestThatWentOverHttpsNeverContinuesOverHttp) {
    // Atomic because the server's thread raises it while the test reads it, and declared before
    // the servers so that it outlives their threads.
    std::atomic<int> plainAnswered{0};
    LoopbackServer plain;
    LoopbackServer secure(Pem("right"), Key("right"));
    plain.Http().Get("/ok", [&](const httplib::Request&, httplib::Response& res) {
        ++plainAnswered;
        res.set_content("{}", "application/json");
    });
    plain.Http().Get("/up", [&](const httplib::Request&, httplib::Response& res) {
        // The two servers point at each other. The address is built when the request comes in,
        // after both Listen() calls, because neither port is known while the routes are being
        // added.
        res.set_redirect(secure.Url("/down"));
    });
    plain.Http().Get("/up-twice", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(secure.Url("/across-then-down"));
    });
    secure.Http().Get("/down", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.Url("/ok"));
    });
    secure.Http().Get("/across-then-down",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/down"); });
    secure.Http().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    plain.Http().Get("/up-to-ok", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(secure.Url("/ok"));
    });
    plain.Listen();
    secure.Listen();

    // Both chains start in the clear. /up goes to TLS and is sent straight back down, while
    // /up-twice makes one more hop within TLS first, so a check of the first address or of the
    // first hop alone would miss it.
    for (const std::string& start : {plain.Url("/up"), plain.Url("/up-twice")}) {
        SCOPED_TRACE(start);
        Outcome out = FetchTrusting(Pem("right"), start);
        EXPECT_EQ(out.kind, WebResultKind::ConnectionError);
        // The last answer is the secure server's 302 to the plain address, so that is the status
        // the request ends with.
        EXPECT_EQ(out.status, 302) << out.errorText;
        EXPECT_FALSE(out.errorText.empty());
        EXPECT_TRUE(out.body.empty());
    }
    // Only the plain /ok route counts its calls, and both chains would end there if the downgrade
    // were followed.
    EXPECT_EQ(plainAnswered.load(), 0) << "the plain server was asked after a hop over TLS";
    // Up to TLS and staying there is followed.
    EXPECT_EQ(FetchTrusting(Pem("right"), plain.Url("/up-to-ok")).kind, WebResultKind::Success);
}

}  // namespace
}  // namespace engine
