// Fetching files over HTTP(S): price lists and the ECB's rate files. The
// transport is the fetcher module, falbrix-fetch.so beside the program,
// linked against libcurl and opened on first use, so that no program loads
// libcurl and the thirty libraries behind it at every start. This header is
// what the callers see: the requests, the bounds, the results, the loader.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace falbrix {

// The bounds of a batch. The defaults are the program's; tests shorten them.
struct FetchSettings {
    std::chrono::milliseconds connectTimeout{10'000};
    // For one answer, from the start of its request to its last byte.
    std::chrono::milliseconds answerTimeout{60'000};
    // Bytes of one answer's body; a longer one is stopped as it arrives.
    std::size_t answerLimit = 16u << 20;
    int parallel = 4;  // requests at once
    // Requests started to one host name within any second; a redirect's
    // request counts as one.
    int perHostPerSecond = 2;
    int redirects = 5;  // followed at most, per request
    // A file of certificates trusted instead of the system's; empty: the
    // system's.
    std::string caBundle;
    // "HOST:PORT:ADDRESS" entries whose host is never looked up, handed to
    // libcurl (CURLOPT_RESOLVE): tests give names of their own to 127.0.0.1.
    std::vector<std::string> fixedAddresses;
};

struct FetchRequest {
    std::string url;
    std::string tag;  // the caller's, handed back with the result
};

enum class FetchOutcome {
    kAnswered,          // status 200, the whole body
    kTimeout,           // connect or answer took longer than allowed
    kConnectionFailed,  // no connection, no name, or the connection failed
    kTls,               // TLS handshake or certificate not trusted
    kHttpStatus,        // an answer other than 200 (httpStatus)
    kTooLarge,          // the body is longer than answerLimit
    kRedirectToHttp,    // a redirect from https to http, refused
    kTooManyRedirects,  // more redirects than allowed
    kCut,               // the connection ended before the announced length
    kCancelled,
    kNotAllowed,  // no http or https address
};

struct FetchResult {
    std::size_t index = 0;  // the request's place in the batch
    std::string tag;
    std::string url;  // as requested
    FetchOutcome outcome = FetchOutcome::kCancelled;
    int httpStatus = 0;  // the last answer's, 0 when none came
    std::string body;    // kAnswered only; a failed answer's bytes are dropped
    std::string detail;  // libcurl's reason, in English, for a log
};

struct FetchProgress {
    std::size_t done = 0;
    std::size_t total = 0;
    std::string current;  // the tag of the request in flight longest; empty when none
    bool finished = false;
};

// A batch running on a worker thread of its own. Every call returns after
// at most a brief lock, so a progress dialog can poll it on every tick.
class FetchBatch {
  public:
    // Cancels what is still open and waits for the worker to end.
    virtual ~FetchBatch() = default;

    virtual FetchProgress Progress() const = 0;
    // The results that finished since the last call, in the order they
    // finished; each result is handed out once.
    virtual std::vector<FetchResult> TakeFinished() = 0;
    // The requests not finished end as kCancelled; those finished before
    // stay as they were. Returns at once.
    virtual void Cancel() = 0;
    // True when the batch has finished, waiting at most `timeout` for it.
    virtual bool Wait(std::chrono::milliseconds timeout) = 0;
};

// The fetcher module, opened with dlopen; once loaded, never closed.
class Fetcher {
  public:
    // The module beside the running program (/proc/self/exe), opened by the
    // first call.
    static const Fetcher& OfProgram();
    // The module at `path`; a failed load is kept as Error().
    explicit Fetcher(const std::string& path);

    bool Loaded() const { return start_ != nullptr; }
    // "the internet fetcher cannot be loaded: " and the reason; empty when
    // loaded.
    const std::string& Error() const { return error_; }
    // Starts the requests on a worker thread; null when not Loaded().
    std::unique_ptr<FetchBatch> Start(std::vector<FetchRequest> requests,
                                      const FetchSettings& settings = {}) const;

  private:
    using StartEntry = FetchBatch*(const FetchSettings&, std::vector<FetchRequest>);
    StartEntry* start_ = nullptr;
    std::string error_;
};

// The module's file beside `program`.
std::string FetchModuleBeside(const std::string& program);

// What the user reads for a result that failed, in German ("Zeitüberschreitung",
// "HTTP-Status 404"); empty for kAnswered. The settings give the bounds the
// texts name.
std::string FetchErrorText(const FetchResult& result, const FetchSettings& settings = {});

}  // namespace falbrix
