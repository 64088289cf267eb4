// The fetcher module: a batch of requests on one worker thread driving
// curl_multi. The caller's thread only reads and cancels, under a mutex held
// for a few assignments; libcurl's handles belong to the worker alone
// (curl_multi_wakeup, the one call from outside, is made for that).
#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/fetch_module.h"

namespace falbrix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The window the per-host limit counts starts in.
constexpr auto kHostWindow = std::chrono::seconds(1);

struct Address {
    bool https = false;
    std::string host;  // lower case: the key of the per-host limit
};

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// nullopt for anything but an http or https URL with a host; libcurl's own
// parser, so the host is the one it will connect to.
std::optional<Address> ParseAddress(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return std::nullopt;
    std::optional<Address> address;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string lowerScheme = Lower(scheme);
        if ((lowerScheme == "http" || lowerScheme == "https") && *host)
            address = Address{lowerScheme == "https", Lower(host)};
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return address;
}

FetchOutcome OutcomeOf(CURLcode code, bool tooLarge) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return FetchOutcome::kTimeout;
        case CURLE_FILESIZE_EXCEEDED:
            return FetchOutcome::kTooLarge;
        case CURLE_WRITE_ERROR:
            // Only the body's limit refuses bytes.
            return tooLarge ? FetchOutcome::kTooLarge : FetchOutcome::kConnectionFailed;
        case CURLE_PARTIAL_FILE:
            return FetchOutcome::kCut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CLIENTCERT:
            return FetchOutcome::kTls;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return FetchOutcome::kNotAllowed;
        default:
            return FetchOutcome::kConnectionFailed;
    }
}

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request as the worker keeps it, from hop to hop of its redirects.
struct Job {
    std::size_t index = 0;
    std::string url;
    Address address;
    int redirects = 0;
};

// One hop on the wire.
struct Transfer {
    Job job;
    CURL* easy = nullptr;
    std::size_t limit = 0;
    std::size_t received = 0;
    bool tooLarge = false;
    std::string body;  // a 200's only
    // How the answer's end is known: an announced length or chunks. An
    // HTTP/1 answer with neither ends with the connection, and a cut one
    // could not be told from a whole one.
    bool lengthAnnounced = false;
    bool chunked = false;
    char error[CURL_ERROR_SIZE] = {};
};

// Headers of the answer: a new status line begins a new answer (a
// redirect's, then the next hop's are apart anyway).
std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    std::string line(data, bytes);
    for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (line.rfind("http/", 0) == 0) {
        transfer.lengthAnnounced = transfer.chunked = false;
    } else if (line.rfind("content-length:", 0) == 0) {
        transfer.lengthAnnounced = true;
    } else if (line.rfind("transfer-encoding:", 0) == 0 &&
               line.find("chunked") != std::string::npos) {
        transfer.chunked = true;
    }
    return bytes;
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    if (bytes > transfer.limit - transfer.received) {
        transfer.tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // A refusal's page is of no use: the transfer ends at its first byte.
    if (status != 200 && !IsRedirect(status)) return CURL_WRITEFUNC_ERROR;
    transfer.received += bytes;
    if (status == 200) transfer.body.append(data, bytes);
    return bytes;
}

// Whether the end of a 200 answer was known: HTTP/2 and later frame every
// answer; an HTTP/1 one needs its length or chunks.
bool Framed(CURL* easy, const Transfer& transfer) {
    long version = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
    if (version >= CURL_HTTP_VERSION_2_0) return true;
    return transfer.lengthAnnounced || transfer.chunked;
}

// The requests started to each host, shared by every batch of the process,
// so that one update's sources one after the other keep the host's pace.
class HostStarts {
  public:
    std::deque<std::chrono::steady_clock::time_point>& Of(const std::string& host) {
        return starts_[host];
    }
    std::mutex& Mutex() { return mutex_; }

  private:
    std::mutex mutex_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> starts_;
};

HostStarts& TheHostStarts() {
    static HostStarts starts;
    return starts;
}

class CurlBatch final : public FetchBatch {
  public:
    CurlBatch(const FetchSettings& settings, std::vector<FetchRequest> requests)
        : settings_(settings), requests_(std::move(requests)) {
        settings_.parallel = std::max(settings_.parallel, 1);
        settings_.perHostPerSecond = std::max(settings_.perHostPerSecond, 1);
        settings_.redirects = std::max(settings_.redirects, 0);
        multi_ = curl_multi_init();
        worker_ = std::thread([this] { Run(); });
    }

    ~CurlBatch() override {
        Cancel();
        worker_.join();
        if (multi_) curl_multi_cleanup(multi_);
    }

    FetchProgress Progress() const override {
        std::lock_guard lock(mutex_);
        FetchProgress progress;
        progress.done = done_;
        progress.total = requests_.size();
        if (!inFlight_.empty()) progress.current = requests_[inFlight_.front()].tag;
        progress.finished = finished_;
        return progress;
    }

    std::vector<FetchResult> TakeFinished() override {
        std::vector<FetchResult> taken;
        std::lock_guard lock(mutex_);
        taken.swap(results_);
        return taken;
    }

    void Cancel() override {
        cancel_ = true;
        if (multi_) curl_multi_wakeup(multi_);
    }

    bool Wait(milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, timeout, [this] { return finished_; });
    }

  private:
    void Run();
    void Start(Job job);
    // The transfer of `easy` ended with `code`: a result, or the next hop.
    void Ended(CURL* easy, CURLcode code, std::deque<Job>& waiting);
    void Queue(std::deque<Job>& waiting, Job job);
    void Started(std::size_t index);
    void Finish(std::size_t index, FetchOutcome outcome, int status = 0, std::string body = {},
                std::string detail = {});

    FetchSettings settings_;
    const std::vector<FetchRequest> requests_;
    CURLM* multi_ = nullptr;
    std::atomic<bool> cancel_{false};

    // The worker's own.
    std::map<CURL*, std::unique_ptr<Transfer>> running_;
    curl_slist* fixed_ = nullptr;

    // Shared with the caller.
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<FetchResult> results_;
    std::size_t done_ = 0;
    std::vector<std::size_t> inFlight_;  // in the order they started
    bool finished_ = false;

    std::thread worker_;
};

void CurlBatch::Run() {
    // A write to a connection the server closed raises SIGPIPE in the
    // writing thread; blocked here, the write fails with EPIPE instead and
    // the program's own handling of the signal stays as it was.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::deque<Job> waiting;
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        const std::optional<Address> address = ParseAddress(requests_[i].url);
        if (!address)
            Finish(i, FetchOutcome::kNotAllowed, 0, {}, "not an http or https address");
        else if (!multi_)
            Finish(i, FetchOutcome::kConnectionFailed, 0, {}, "libcurl could not start");
        else
            waiting.push_back(Job{i, requests_[i].url, *address, 0});
    }
    for (const std::string& entry : settings_.fixedAddresses)
        fixed_ = curl_slist_append(fixed_, entry.c_str());

    HostStarts& hostStarts = TheHostStarts();
    while (!cancel_ && (!waiting.empty() || !running_.empty())) {
        // Start what the bounds let start, in the batch's order; a request
        // whose host must wait lets the later ones to other hosts go first.
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> nextSlot;
        std::unique_lock hostLock(hostStarts.Mutex());
        for (auto job = waiting.begin();
             job != waiting.end() && static_cast<int>(running_.size()) < settings_.parallel;) {
            auto& starts = hostStarts.Of(job->address.host);
            while (!starts.empty() && starts.front() + kHostWindow <= now) starts.pop_front();
            if (static_cast<int>(starts.size()) < settings_.perHostPerSecond) {
                starts.push_back(now);
                Start(std::move(*job));
                job = waiting.erase(job);
            } else {
                const Clock::time_point free = starts.front() + kHostWindow;
                if (!nextSlot || free < *nextSlot) nextSlot = free;
                ++job;
            }
        }

        hostLock.unlock();
        int stillRunning = 0;
        curl_multi_perform(multi_, &stillRunning);
        bool changed = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Ended(message->easy_handle, message->data.result, waiting);
            changed = true;
        }
        if (changed) continue;  // a place came free: start the next first

        int wait = 1000;
        if (nextSlot) {
            const auto until =
                std::chrono::ceil<milliseconds>(*nextSlot - Clock::now()).count() + 1;
            wait = static_cast<int>(std::clamp<long long>(until, 1, wait));
        }
        curl_multi_poll(multi_, nullptr, 0, wait, nullptr);
    }

    for (auto& [easy, transfer] : running_) {
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
        waiting.push_back(std::move(transfer->job));
    }
    running_.clear();
    std::sort(waiting.begin(), waiting.end(),
              [](const Job& a, const Job& b) { return a.index < b.index; });
    for (const Job& job : waiting) Finish(job.index, FetchOutcome::kCancelled);
    curl_slist_free_all(fixed_);
    fixed_ = nullptr;

    std::lock_guard lock(mutex_);
    finished_ = true;
    ended_.notify_all();
}

void CurlBatch::Start(Job job) {
    auto transfer = std::make_unique<Transfer>();
    transfer->limit = settings_.answerLimit;
    CURL* easy = curl_easy_init();
    if (!easy) {
        Finish(job.index, FetchOutcome::kConnectionFailed, 0, {}, "libcurl could not start");
        return;
    }
    transfer->easy = easy;
    // The scheme written is the only protocol of the hop; redirects are
    // followed here, hop by hop, so that https never falls back to http.
    const char* protocol = job.address.https ? "https" : "http";
    curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocol);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocol);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.answerTimeout.count()));
    // An announced length beyond the limit ends the transfer before any
    // byte; the write callback counts what comes unannounced.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(settings_.answerLimit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!settings_.caBundle.empty()) {
        // Instead of the system's: the default folder of certificates goes too.
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caBundle.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Falbrix");
    if (fixed_) curl_easy_setopt(easy, CURLOPT_RESOLVE, fixed_);
    // No cookie file is named, so libcurl keeps no cookies; the proxy is the
    // environment's (http_proxy, https_proxy, no_proxy), libcurl's default.

    if (job.redirects == 0) Started(job.index);
    transfer->job = std::move(job);
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        Finish(transfer->job.index, FetchOutcome::kConnectionFailed, 0, {},
               "libcurl could not start the transfer");
        return;
    }
    running_.emplace(easy, std::move(transfer));
}

void CurlBatch::Ended(CURL* easy, CURLcode code, std::deque<Job>& waiting) {
    const auto found = running_.find(easy);
    if (found == running_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    running_.erase(found);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const char* location = nullptr;
    if (code == CURLE_OK && IsRedirect(status))
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    const std::optional<std::string> next =
        location ? std::optional<std::string>(location) : std::nullopt;
    const std::string detail = transfer->error[0] ? transfer->error : curl_easy_strerror(code);
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);

    Job& job = transfer->job;
    const int httpStatus = static_cast<int>(status);
    // A refusal says more than what became of its body, which is not read.
    const bool refused = status != 0 && status != 200 && !IsRedirect(status);
    if (refused) {
        Finish(job.index, FetchOutcome::kHttpStatus, httpStatus);
    } else if (code != CURLE_OK) {
        Finish(job.index, OutcomeOf(code, transfer->tooLarge), httpStatus, {}, detail);
    } else if (status == 200 && !Framed(easy, *transfer)) {
        Finish(job.index, FetchOutcome::kCut, httpStatus, {}, "an answer without its length");
    } else if (status == 200) {
        Finish(job.index, FetchOutcome::kAnswered, httpStatus, std::move(transfer->body));
    } else if (!next) {  // a redirect without a place to go
        Finish(job.index, FetchOutcome::kHttpStatus, httpStatus);
    } else if (const std::optional<Address> address = ParseAddress(*next); !address) {
        Finish(job.index, FetchOutcome::kNotAllowed, httpStatus, {}, "redirect to " + *next);
    } else if (!address->https && (job.address.https || address->host != job.address.host)) {
        // Plain http only where the user wrote it: never from https, and
        // from http only on the host written.
        Finish(job.index, FetchOutcome::kRedirectToHttp, httpStatus, {}, "redirect to " + *next);
    } else if (job.redirects >= settings_.redirects) {
        Finish(job.index, FetchOutcome::kTooManyRedirects, httpStatus, {}, "redirect to " + *next);
    } else {
        Queue(waiting, Job{job.index, *next, *address, job.redirects + 1});
    }
}

// The next hop keeps the request's place in the batch's order.
void CurlBatch::Queue(std::deque<Job>& waiting, Job job) {
    const auto at = std::find_if(waiting.begin(), waiting.end(),
                                 [&](const Job& other) { return other.index > job.index; });
    waiting.insert(at, std::move(job));
}

void CurlBatch::Started(std::size_t index) {
    std::lock_guard lock(mutex_);
    inFlight_.push_back(index);
}

void CurlBatch::Finish(std::size_t index, FetchOutcome outcome, int status, std::string body,
                       std::string detail) {
    FetchResult result;
    result.index = index;
    result.tag = requests_[index].tag;
    result.url = requests_[index].url;
    result.outcome = outcome;
    result.httpStatus = status;
    result.body = std::move(body);
    result.detail = std::move(detail);
    std::lock_guard lock(mutex_);
    inFlight_.erase(std::remove(inFlight_.begin(), inFlight_.end(), index), inFlight_.end());
    results_.push_back(std::move(result));
    ++done_;
}

FetchBatch* StartBatch(const FetchSettings& settings, std::vector<FetchRequest> requests) {
    // Thread-safe in this libcurl, but once is enough; never undone, as the
    // module is never unloaded.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    return new CurlBatch(settings, std::move(requests));
}

constexpr FalbrixFetchModule kModule{kFetchModuleVersion, StartBatch};

}  // namespace
}  // namespace falbrix

extern "C" __attribute__((visibility("default"))) const FalbrixFetchModule* falbrix_fetch_module() {
    return &falbrix::kModule;
}
