#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace falbrix::testing {

namespace {

constexpr std::size_t kPiece = 64 << 10;
constexpr std::size_t kMaxHead = 64 << 10;

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The byte depends on its offset alone, so a body sent in pieces equals the one GeneratedBody
// builds in one go. The second piece starts at 65536, and 65536 % 26 = 16 gives 'q' in both.
char GeneratedByte(std::uint64_t at) {
    return static_cast<char>('a' + at % 26);
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// One connection, plain or TLS.
struct Connection {
    int socket = -1;
    SSL* ssl = nullptr;

    // Sends everything or returns false: one send may take only part of the data, so the loop goes
    // on from where it stopped. An error, an expired send timeout or a closed peer ends it.
    // MSG_NOSIGNAL covers the plain socket only; for TLS, Answer blocks SIGPIPE in its thread.
    bool Write(const char* data, std::size_t length) {
        while (length > 0) {
            long sent = 0;
            if (ssl) {
                // SSL_write takes its length as an int, so a call is given at most 1 MiB and the
                // loop sends the rest.
                sent =
                    SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(length, 1 << 20)));
            } else {
                sent = ::send(socket, data, length, MSG_NOSIGNAL);
            }
            if (sent <= 0) return false;
            data += sent;
            length -= static_cast<std::size_t>(sent);
        }
        return true;
    }
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }

    long Read(char* buffer, std::size_t length) {
        if (ssl) return SSL_read(ssl, buffer, static_cast<int>(length));
        return ::recv(socket, buffer, length, 0);
    }
};

// The request's head up to its blank line; nullopt when the client sent
// none in time.
std::optional<std::string> ReadHead(Connection& connection) {
    std::string head;
    char buffer[4096];
    // The whole head is searched each time, since the blank line may be split between two reads.
    // The limit is checked before a read, so the head can pass kMaxHead by up to one buffer. What
    // follows the blank line is dropped; a request body is not looked at.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > kMaxHead) return std::nullopt;
        const long got = connection.Read(buffer, sizeof buffer);
        if (got <= 0) return std::nullopt;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return head.substr(0, head.find("\r\n\r\n"));
}

// Splits the head into the request line and the headers. "GET /kurse?x=1 HTTP/1.1" gives the
// method "GET" and the target "/kurse?x=1", query included, which is the text Answer looks up.
// Lines without a colon are skipped, and header names keep the case the client sent.
SeenRequest ParseHead(const std::string& head) {
    SeenRequest request;
    std::size_t at = 0;
    bool first = true;
    while (at <= head.size()) {
        std::size_t end = head.find("\r\n", at);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        if (first) {
            first = false;
            const std::size_t space = line.find(' ');
            const std::size_t second = line.find(' ', space + 1);
            request.method = line.substr(0, space);
            if (space != std::string::npos)
                request.target = line.substr(space + 1, second - space - 1);
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::size_t value = colon + 1;
        while (value < line.size() && line[value] == ' ') ++value;
        request.headers.emplace_back(line.substr(0, colon), line.substr(value));
    }
    request.arrived = std::chrono::steady_clock::now();
    return request;
}

// Writes a chunk's size as HTTP wants it, in hex without a prefix: 65536 becomes "10000". The do
// loop makes 0 come out as "0", not as an empty text.
std::string Hex(std::size_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value > 0);
    return text;
}

// A read-only BIO over the text's own memory, which is not copied: the string must outlive it.
struct PemBio {
    explicit PemBio(const std::string& text)
        : bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))) {}
    ~PemBio() { BIO_free(bio); }
    BIO* bio;
};

// Collects what write puts into a memory BIO. The data belongs to the BIO, so it is copied before
// the BIO is freed. A failed write gives an empty text, which ForLoopback checks for.
std::string PemOf(const std::function<int(BIO*)>& write) {
    BIO* bio = BIO_new(BIO_s_mem());
    std::string text;
    if (write(bio) == 1) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        text.assign(data, static_cast<std::size_t>(length));
    }
    BIO_free(bio);
    return text;
}

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext adds
// a copy, so the extension made here is freed in either case.
bool AddExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

}  // namespace

TestAnswer TestAnswer::Ok(std::string body) {
    TestAnswer answer;
    answer.body = std::move(body);
    return answer;
}

TestAnswer TestAnswer::Status(int status, std::string body) {
    TestAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

TestAnswer TestAnswer::Redirect(const std::string& location, int status) {
    TestAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Location", location);
    return answer;
}

std::string GeneratedBody(std::uint64_t length) {
    std::string body(length, '\0');
    for (std::uint64_t i = 0; i < length; ++i) body[i] = GeneratedByte(i);
    return body;
}

// Compares names without regard to case, as HTTP does, and returns the first match. A missing
// header and one with an empty value both give an empty text.
std::string SeenRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (Lower(key) == Lower(name)) return value;
    return {};
}

TestCertificate TestCertificate::ForLoopback() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    TestCertificate made;
    if (key && certificate) {
        // The field counts from zero, so 2 means X.509 version 3, the version that has extensions.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from an hour ago, so that a small difference between clocks does no harm, until a
        // day from now.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        // The key must be set before the extensions: the subject key identifier "hash" is computed
        // from it.
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Falbrix test"), -1, -1,
                                   0);
        X509_set_issuer_name(certificate, name);
        // Its own issuer, and valid for 127.0.0.1 alone: a name that is not
        // in it fails the host check.
        const bool extended =
            AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") &&
            AddExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
            AddExtension(certificate, NID_subject_key_identifier, "hash") &&
            AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1");
        // Signed last, since the signature covers every field and extension set above.
        if (extended && X509_sign(certificate, key, EVP_sha256()) > 0) {
            made.certificatePem =
                PemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
            made.keyPem = PemOf([&](BIO* bio) {
                return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
            });
        }
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (made.certificatePem.empty() || made.keyPem.empty())
        throw std::runtime_error("no test certificate could be made");
    return made;
}

// One context serves all TLS connections. It is freed with the server's members, after the
// destructor has joined the threads that use it.
struct TestHttpServer::Tls {
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

TestHttpServer::TestHttpServer() {
    Listen();
}

TestHttpServer::TestHttpServer(const TestCertificate& certificate) : tls_(std::make_unique<Tls>()) {
    tls_->context = SSL_CTX_new(TLS_server_method());
    PemBio certificateBio(certificate.certificatePem), keyBio(certificate.keyPem);
    X509* x509 = PEM_read_bio_X509(certificateBio.bio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio.bio, nullptr, nullptr, nullptr);
    const bool ready = tls_->context && x509 && key &&
                       SSL_CTX_use_certificate(tls_->context, x509) == 1 &&
                       SSL_CTX_use_PrivateKey(tls_->context, key) == 1;
    // The context holds its own references to both, so these are released here, before the throw,
    // whether or not the setup worked.
    X509_free(x509);
    EVP_PKEY_free(key);
    if (!ready) throw std::runtime_error("the test server cannot use its certificate");
    Listen();
}

void TestHttpServer::Listen() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, so servers can run side by side; getsockname then
    // reads the chosen port back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the listener and the wake pipe at once.
    acceptor_ = std::thread([this] { Accept(); });
}

TestHttpServer::~TestHttpServer() {
    {
        // Set under the mutex, so that an Answer about to wait out its delay cannot miss it.
        // Answer also closes its socket under this mutex, so the descriptors in open_ are still
        // its own when they are shut down.
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Wakes the connections that wait for a read or a write.
        for (const int socket : open_) ::shutdown(socket, SHUT_RDWR);
    }
    stopped_.notify_all();
    (void)!::write(wake_[1], "x", 1);
    // The acceptor goes first: it adds to connections_, which must not change while the loop joins
    // them. The mutex is free by now, as the connections need it to finish.
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void TestHttpServer::Serve(const std::string& target, TestAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[target] = std::move(answer);
}

std::string TestHttpServer::Url(const std::string& target) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + target;
}

std::vector<SeenRequest> TestHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int TestHttpServer::MostAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostAtOnce_;
}

void TestHttpServer::Accept() {
    for (;;) {
        // Waits without a timeout for a client or for the byte the destructor writes into the
        // pipe.
        pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) continue;
        if (waits[1].revents) return;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        std::lock_guard lock(mutex_);
        // A client accepted after the destructor went through open_ would not be shut down there,
        // so it is turned away here.
        if (stop_) {
            ::close(socket);
            return;
        }
        open_.push_back(socket);
        connections_.emplace_back([this, socket] { Answer(socket); });
    }
}

void TestHttpServer::Answer(int socket) {
    // A client that went away makes the next write fail, not end the test.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // No test waits this long for a client; a stuck one ends here.
    const timeval patience{10, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);

    Connection connection{socket, nullptr};
    bool counted = false;
    if (tls_) {
        connection.ssl = SSL_new(tls_->context);
        if (connection.ssl) SSL_set_fd(connection.ssl, socket);
    }
    const bool open = !tls_ || (connection.ssl && SSL_accept(connection.ssl) == 1);
    // A failed TLS handshake or an incomplete head leaves head empty: nothing is recorded, counted
    // or answered.
    const std::optional<std::string> head = open ? ReadHead(connection) : std::nullopt;
    TestAnswer answer = TestAnswer::Status(404, "nicht gefunden\n");
    if (head) {
        SeenRequest request = ParseHead(*head);
        // The answer is copied under the lock, so a later Serve for the same target does not
        // change one being sent. The lookup comes before the move, which empties the request.
        std::lock_guard lock(mutex_);
        if (const auto found = answers_.find(request.target); found != answers_.end())
            answer = found->second;
        requests_.push_back(std::move(request));
        mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
        counted = true;
    }

    bool going = head.has_value();
    if (going && answer.delay.count() > 0) {
        std::unique_lock lock(mutex_);
        // Waits out the delay, but wakes as soon as the server stops; wait_for then returns true
        // and nothing is sent.
        going = !stopped_.wait_for(lock, answer.delay, [this] { return stop_; });
    }
    if (going) {
        const bool endless = answer.endless;
        const std::uint64_t total = answer.generated ? *answer.generated : answer.body.size();
        const bool chunked = answer.length == TestAnswer::Length::kChunked;
        std::string top = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                          Reason(answer.status) + "\r\nConnection: close\r\n";
        // The announced length is the full one even when the answer is cut. With a body of 100
        // bytes and cutAfter 40, the client reads 100, gets 40 and sees the connection end.
        if (answer.length == TestAnswer::Length::kAnnounced && !endless)
            top += "Content-Length: " + std::to_string(total) + "\r\n";
        if (chunked) top += "Transfer-Encoding: chunked\r\n";
        for (const auto& [name, value] : answer.headers) top += name + ": " + value + "\r\n";
        top += "\r\n";
        going = connection.Write(top);

        const std::uint64_t sent = answer.cutAfter ? std::min(*answer.cutAfter, total) : total;
        std::string piece;
        for (std::uint64_t at = 0; going && (endless || at < sent);) {
            const std::uint64_t size =
                endless ? kPiece : std::min<std::uint64_t>(kPiece, sent - at);
            if (answer.generated || endless) {
                piece.resize(size);
                for (std::uint64_t i = 0; i < size; ++i) piece[i] = GeneratedByte(at + i);
            } else {
                piece = answer.body.substr(at, size);
            }
            going = chunked ? connection.Write(Hex(piece.size()) + "\r\n" + piece + "\r\n")
                            : connection.Write(piece);
            at += size;
            if (endless) {
                std::lock_guard lock(mutex_);
                going = going && !stop_;
            }
        }
        // The empty chunk marks a complete body, so a cut answer leaves it out and the client can
        // tell.
        if (going && chunked && !answer.cutAfter) connection.Write("0\r\n\r\n");
    }

    if (connection.ssl) {
        // A cut answer ends without TLS's closing message, as a dropped
        // connection would.
        if (!answer.cutAfter) SSL_shutdown(connection.ssl);
        SSL_free(connection.ssl);
    }
    // The count falls before the socket closes, so a client that waits for the connection's end
    // before its next request is not counted twice in mostAtOnce_.
    std::lock_guard lock(mutex_);
    if (counted) --atOnce_;
    open_.erase(std::remove(open_.begin(), open_.end(), socket), open_.end());
    ::close(socket);
}

}  // namespace falbrix::testing
