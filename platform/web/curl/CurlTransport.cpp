// Running transfers on curl's multi interface from a worker thread, within the limits of WebLimits.
#include "platform/web/curl/CurlTransport.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/base/LogQuote.h"

namespace engine {
namespace {

// The worker's poll wakes at least this often, though a wake-up normally comes first.
constexpr int pollMilliseconds = 1000;
// Longest text, in the units QuoteForLog counts, taken from a server's status line or from curl's
// own error message into an outcome.
constexpr std::size_t statusLineLimit = 200;

// curl's global setup has to come before its handles are made. With call_once a second transport
// built at the same moment waits until the first has finished the setup.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithHttps(const std::string& url) {
    return url.size() >= 8 && std::equal(url.begin(), url.begin() + 8, "https://", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

}  // namespace

struct CurlTransport::Running {
    uint64_t id = 0;
    WebTransfer transfer;
    Completion<WebResponse> done;
    CurlEasy easy;
    CurlList headers;
    std::string body;
    std::string statusLine;
    std::string retryAfter;
    std::size_t maxBody = 0;
    bool overflowed = false;
    bool wentOverTls = false;
    bool downgraded = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Returning a count other than the one offered makes curl end the transfer with
    // CURLE_WRITE_ERROR. With maxBody 10 and 8 bytes held, a piece of 2 is taken and a piece of 3
    // is refused. The overflowed flag lets Finish tell this from other write errors.
    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto& r = *static_cast<Running*>(self);
        const size_t bytes = size * count;
        if (r.body.size() + bytes > r.maxBody) {
            r.overflowed = true;
            return 0;  // Ends the transfer with a write error.
        }
        r.body.append(data, bytes);
        return bytes;
    }

    // Runs before each request goes out on its connection, the first and every redirect's: once one hop
    // has gone over TLS, no later hop may go in the clear, so the request ends before it is sent.
    static int OnRequestReady(void* self, char*, char*, int, int) {
        auto& r = *static_cast<Running*>(self);
        const char* scheme = nullptr;
        curl_easy_getinfo(r.easy.get(), CURLINFO_SCHEME, &scheme);
        const bool tls = scheme && ::strcasecmp(scheme, "https") == 0;
        if (tls) {
            r.wentOverTls = true;
        } else if (r.wentOverTls) {
            r.downgraded = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }

    // Keeps the status line of the last response (after redirects) for the error text.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto& r = *static_cast<Running*>(self);
        const size_t bytes = size * count;
        std::string_view line(data, bytes);
        if (line.starts_with("HTTP/")) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
            r.statusLine = QuoteForLog(line, statusLineLimit);
            r.body.clear();  // A redirect's own body is not the answer.
            r.retryAfter.clear();
        } else if (constexpr std::string_view name = "retry-after:";
                   line.size() > name.size() &&
                   std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                       return a == std::tolower(static_cast<unsigned char>(b));
                   })) {
            line.remove_prefix(name.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
                line.remove_suffix(1);
            r.retryAfter = std::string(line.substr(0, 64));
        }
        return bytes;
    }
};

CurlTransport::CurlTransport(WebLimits limits) : limits(std::move(limits)) {
    InitialiseCurlOnce();
    multi.reset(curl_multi_init());
    // Started last, because Work uses the multi handle at once.
    worker = std::thread([this] { Work(); });
}

CurlTransport::~CurlTransport() {
    {
        // The lock is released before the join: the worker needs the same mutex to see the flag,
        // so joining while holding it would deadlock.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    curl_multi_wakeup(multi.get());
    worker.join();
}

uint64_t CurlTransport::Start(WebTransfer transfer, Completion<WebResponse> done) {
    auto running = std::make_unique<Running>();
    running->transfer = std::move(transfer);
    running->done = std::move(done);
    uint64_t id;
    {
        std::lock_guard lock(mutex);
        id = nextId++;
        running->id = id;
        if (stopping) {
            running->done.Complete(
                WebResponse{WebResultKind::ConnectionError, 0, "the web transport has stopped", {}, {}});
            return id;
        }
        queued.push_back(std::move(running));
    }
    curl_multi_wakeup(multi.get());
    return id;
}

// Only notes the id. The worker looks it up among its active transfers and drops it when there is
// no match, which is how a late cancel comes to nothing.
void CurlTransport::Cancel(uint64_t id) {
    {
        std::lock_guard lock(mutex);
        cancelled.push_back(id);
    }
    curl_multi_wakeup(multi.get());
}

void CurlTransport::Work() {
    for (;;) {
        std::vector<std::unique_ptr<Running>> starting;
        std::vector<uint64_t> ending;
        bool stop;
        {
            std::lock_guard lock(mutex);
            starting.swap(queued);
            ending.swap(cancelled);
            stop = stopping;
        }
        for (auto& r : starting) Begin(std::move(r));
        if (stop) {
            for (auto& r : active) ending.push_back(r->id);
        }
        for (uint64_t id : ending) {
            auto it = std::find_if(active.begin(), active.end(), [&](const auto& r) { return r->id == id; });
            if (it == active.end()) continue;
            curl_multi_remove_handle(multi.get(), (*it)->easy.get());
            (*it)->done.Complete(
                WebResponse{WebResultKind::ConnectionError, 0, "the request was cancelled", {}, {}});
            active.erase(it);
        }
        if (stop) return;

        int stillRunning = 0;
        curl_multi_perform(multi.get(), &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(active.begin(), active.end(),
                                   [&](const auto& r) { return r->easy.get() == message->easy_handle; });
            if (it == active.end()) continue;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi.get(), (*it)->easy.get());
            Finish(**it, code);
            active.erase(it);
        }
        curl_multi_poll(multi.get(), nullptr, 0, pollMilliseconds, nullptr);
    }
}

void CurlTransport::Begin(std::unique_ptr<Running> r) {
    r->easy.reset(curl_easy_init());
    r->maxBody = limits.maxBodyBytes;
    CURL* e = r->easy.get();
    if (!e) {
        r->done.Complete(
            WebResponse{WebResultKind::ConnectionError, 0, "a transfer cannot be created", {}, {}});
        return;
    }
    curl_easy_setopt(e, CURLOPT_URL, r->transfer.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Only the web's own schemes: an address must never read a local file or speak another protocol.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    // A request that began on TLS stays on TLS through its redirects; one that reaches TLS at a later hop
    // is held there by OnRequestReady.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR,
                     StartsWithHttps(r->transfer.url) ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Running::OnRequestReady);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, r.get());
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, limits.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
    // A declared length over the limit stops the transfer before any of it is read.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Running::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Running::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Pulvano");
    if (r->transfer.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r->transfer.body.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->transfer.body.size()));
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : r->transfer.headers) {
        const std::string line = name + ": " + value;
        if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
    }
    r->headers.reset(list);
    if (list) curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);

    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) {
        r->done.Complete(
            WebResponse{WebResultKind::ConnectionError, 0, "a transfer cannot be started", {}, {}});
        return;
    }
    active.push_back(std::move(r));
}

void CurlTransport::Finish(Running& r, CURLcode code) {
    WebResponse response;
    curl_easy_getinfo(r.easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    if (code == CURLE_OK) {
        if (response.status >= 200 && response.status < 300) {
            response.kind = WebResultKind::Success;
        } else {
            response.kind = WebResultKind::ProtocolError;
            response.errorText =
                r.statusLine.empty() ? "HTTP status " + std::to_string(response.status) : r.statusLine;
        }
        response.body = std::move(r.body);
        response.retryAfter = std::move(r.retryAfter);
    } else if (r.downgraded) {
        response.kind = WebResultKind::ConnectionError;
        response.errorText = "a redirect from https to http is not followed";
    } else if (r.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
        response.kind = WebResultKind::DataProcessingError;
        response.errorText =
            "the response body is larger than " + std::to_string(limits.maxBodyBytes) + " bytes";
    } else if (code == CURLE_BAD_CONTENT_ENCODING || code == CURLE_WRITE_ERROR) {
        response.kind = WebResultKind::DataProcessingError;
        response.errorText =
            QuoteForLog(r.errorBuffer[0] ? r.errorBuffer : curl_easy_strerror(code), statusLineLimit);
    } else {
        response.kind = WebResultKind::ConnectionError;
        response.errorText =
            QuoteForLog(r.errorBuffer[0] ? r.errorBuffer : curl_easy_strerror(code), statusLineLimit);
    }
    r.done.Complete(std::move(response));
}

WebTransport& WebTransport::Default() {
    static CurlTransport transport;
    return transport;
}

}  // namespace engine
