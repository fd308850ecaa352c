/*
 * Serves the journal over HTTP with several single-threaded event loops, each accepting on its own
 * socket. Each connection reads one request at a time. Each request's path, method, content type
 * and form body are checked, and a valid request is handed to the journal worker. The worker
 * answers on its own thread. Answers go into the accepting loop's Inbox, and one wake-up per batch
 * posts a single delivery onto that loop. There the Session writes the response and then reads
 * again or closes. A session stays alive through its pending callbacks, and through waiting_ while
 * the worker has it.
 */
#include "HttpFront.h"

#include <csignal>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "Answer.h"

namespace tabeliks::service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// These limits are given to each request's parser; going over one of them answers 413 or 431 and
// closes the connection.
constexpr std::size_t kLargestBody = 64 * 1024;
constexpr std::size_t kLargestHead = 8 * 1024;
// A client that stops sending mid-request, or idles on a kept connection, is dropped.
constexpr auto kIdleTimeout = std::chrono::seconds(30);
const char kJsonType[] = "application/json; charset=utf-8";

// A reason travels in the status line: one line of printable ASCII.
std::string StatusReason(const std::string& reason) {
    // The reason is capped at 200 bytes, and every byte outside printable ASCII, including the
    // bytes of UTF-8 characters, becomes '?'.
    std::string line = reason.substr(0, 200);
    for (char& c : line) {
        if (c < 0x20 || c > 0x7E) c = '?';
    }
    return line.empty() ? "Error" : line;
}

bool IsFormType(beast::string_view type) {
    // Parameters after ';', such as a charset, are dropped and trailing blanks trimmed before a
    // case-insensitive compare.
    beast::string_view base = type.substr(0, type.find(';'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    return beast::iequals(base, "application/x-www-form-urlencoded");
}

class Session;

// Answers coming back from the journal's thread to one event loop. The loop
// is woken once for each batch, not once per answer.
class Inbox {
public:
    explicit Inbox(asio::io_context& io) : io_(io) {}
    // On the journal's thread: Put each answer of a batch, then Wake.
    void Put(std::shared_ptr<Session> session, Answer answer);
    void Wake();

private:
    void Deliver();

    using Arrivals = std::vector<std::pair<std::shared_ptr<Session>, Answer>>;
    asio::io_context& io_;
    std::mutex mutex_;
    Arrivals arrived_;
    Arrivals delivering_;  // swapped with arrived_: both keep their capacity
    // This flag is true from the posting of a delivery until Deliver takes the batch, so all the
    // wakes in that time post only once.
    bool deliveryPosted_ = false;
};

class Session final : public std::enable_shared_from_this<Session>, public JournalRequest {
public:
    Session(tcp::socket socket, const tcp::endpoint& peer, JournalWorker& worker, Inbox& inbox)
        : stream_(std::move(socket)), worker_(worker), inbox_(inbox), sender_(peer.address().to_string()) {}

    void Read() {
        // A fresh parser is built for each request, and its limits are set again on every read.
        parser_.emplace();
        parser_->body_limit(kLargestBody);
        parser_->header_limit(kLargestHead);
        stream_.expires_after(kIdleTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    // On this session's loop, with what the journal answered.
    void Send(Answer answer) { Reply(std::move(answer), keepAlive_); }

private:
    void OnRead(beast::error_code ec) {
        // A peer that closes, resets or idles past the timeout gets no reply, only a close.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::connection_reset ||
            ec == asio::error::eof) {
            return Close();
        }
        if (ec == http::error::body_limit) return Reply(ErrorAnswer(413, "the request body is too large"), false);
        if (ec == http::error::header_limit) return Reply(ErrorAnswer(431, "the request head is too large"), false);
        if (ec) return Reply(ErrorAnswer(400, "malformed HTTP request"), false);
        request_ = parser_->release();
        keepAlive_ = request_.keep_alive();
        const beast::string_view target = request_.target();
        // Only the path counts; a query string after '?' is ignored.
        if (target.substr(0, target.find('?')) != "/answer.php") {
            return Reply(ErrorAnswer(404, "there is nothing at this path"), keepAlive_);
        }
        if (request_.method() != http::verb::post) {
            return Reply(ErrorAnswer(405, "only POST is answered here"), keepAlive_);
        }
        if (!IsFormType(request_[http::field::content_type])) {
            return Reply(ErrorAnswer(415, "the body must be application/x-www-form-urlencoded"), keepAlive_);
        }
        try {
            form_ = FormFields::Parse(request_.body());
        } catch (const Refusal& r) {
            return Reply(ErrorAnswer(r.Status(), r.what()), keepAlive_);
        }
        // There is no timeout while the journal works, since nothing is read from the stream until
        // the answer comes back.
        stream_.expires_never();
        // The worker holds only a reference to *this, so this self-reference keeps the session
        // alive until Answered hands it to the inbox.
        waiting_ = shared_from_this();
        worker_.Submit(*this);
    }

    const FormFields& Form() const override { return form_; }
    const std::string& SenderAddress() const override { return sender_; }
    // The session's hold on itself goes with the answer: the worker's thread
    // never holds the last reference, so the session ends on its own loop.
    void Answered(Answer answer) override { inbox_.Put(std::move(waiting_), std::move(answer)); }

    void Reply(Answer answer, bool keepAlive) {
        response_ = {};
        // An HTTP/1.0 request gets a 1.0 answer; anything else gets 1.1.
        response_.version(request_.version() == 10 ? 10 : 11);
        response_.result(static_cast<unsigned>(answer.status));
        // A success always reads OK, whatever reason the answer carries.
        response_.reason(StatusReason(answer.status == 200 ? "OK" : answer.reason));
        response_.set(http::field::content_type, kJsonType);
        if (answer.status == 405) response_.set(http::field::allow, "POST");
        response_.body() = answer.TakeBody();
        response_.keep_alive(keepAlive);
        response_.prepare_payload();
        stream_.expires_after(kIdleTimeout);
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // The connection stays open only when the write succeeded and the reply was marked
            // keep-alive; replies for 413, 431 and malformed requests always close it.
            if (!ec && self->response_.keep_alive()) return self->Read();
            self->Close();
        });
    }

    void Close() {
        beast::error_code ignored;
        // Sends FIN before closing; a failure of the shutdown is ignored.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    JournalWorker& worker_;
    Inbox& inbox_;
    std::string sender_;
    FormFields form_;
    std::shared_ptr<Session> waiting_;  // itself, while the journal has the request
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
    bool keepAlive_ = false;
};

void Inbox::Put(std::shared_ptr<Session> session, Answer answer) {
    std::lock_guard lock(mutex_);
    arrived_.emplace_back(std::move(session), std::move(answer));
}

void Inbox::Wake() {
    {
        std::lock_guard lock(mutex_);
        // Either there is nothing to deliver, or a delivery is already queued and will take these
        // answers too.
        if (arrived_.empty() || deliveryPosted_) return;
        deliveryPosted_ = true;
    }
    // The post happens outside the lock, and the loop then runs Deliver on its own thread.
    asio::post(io_, [this] { Deliver(); });
}

void Inbox::Deliver() {
    {
        std::lock_guard lock(mutex_);
        // The batch is swapped out under the lock and sent without it, so Put on the worker's
        // thread never waits for the sending.
        delivering_.swap(arrived_);
        deliveryPosted_ = false;
    }
    for (auto& [session, answer] : delivering_) session->Send(std::move(answer));
    // Clearing drops the inbox's references on this loop's thread; a session that is still writing
    // stays alive through its write callback.
    delivering_.clear();
}

// One event loop per thread, each with its own listening socket on the same
// port: the kernel spreads the connections, nothing is shared between loops.
struct Loop {
    // The concurrency hint of 1 matches the single thread that runs each io_context.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    tcp::endpoint peer;  // of the connection being accepted
    Inbox inbox{io};
};

void Accept(Loop& loop, JournalWorker& worker) {
    loop.acceptor.async_accept(loop.peer, [&loop, &worker](beast::error_code ec, tcp::socket socket) {
        if (!ec) {
            // Nagle's delay is turned off so small answers go out at once; if setting it fails, ec
            // is set but the session still starts.
            socket.set_option(tcp::no_delay(true), ec);
            std::make_shared<Session>(std::move(socket), loop.peer, worker, loop.inbox)->Read();
        }
        // Accepts again after each connection, whether it succeeded or failed, for as long as the
        // acceptor stays open.
        if (loop.acceptor.is_open()) Accept(loop, worker);
    });
}

}  // namespace

struct HttpFront::Impl {
    JournalWorker& worker;
    std::vector<std::unique_ptr<Loop>> loops;
    std::uint16_t port = 0;
};

HttpFront::HttpFront(JournalWorker& worker, const ListenOptions& options) : impl_(new Impl{worker, {}, 0}) {
    // With no thread count given, hardware_concurrency is used; it may report 0, hence the floor
    // of one.
    int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    if (threads < 1) threads = 1;
    const auto address = asio::ip::make_address(options.address);
    impl_->port = options.port;
    for (int i = 0; i < threads; ++i) {
        auto loop = std::make_unique<Loop>();
        const tcp::endpoint at(address, impl_->port);
        loop->acceptor.open(at.protocol());
        loop->acceptor.set_option(asio::socket_base::reuse_address(true));
        // SO_REUSEPORT lets every loop bind the same address and port.
        loop->acceptor.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true));
        loop->acceptor.bind(at);
        loop->acceptor.listen(asio::socket_base::max_listen_connections);
        // With port 0 the first bind picks a free port, and every later loop binds that same port.
        impl_->port = loop->acceptor.local_endpoint().port();
        impl_->loops.push_back(std::move(loop));
    }
    // This runs on the worker's thread after each batch; every loop is woken because an answer may
    // belong to any of them, and Wake returns at once for an empty inbox.
    worker.OnAnswersHandedOut([impl = impl_.get()] {
        for (auto& loop : impl->loops) loop->inbox.Wake();
    });
}

HttpFront::~HttpFront() = default;

std::uint16_t HttpFront::Port() const { return impl_->port; }

void HttpFront::RunUntilSignalled() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The loop threads inherit the mask, so only sigwait below sees the signals.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::vector<std::thread> threads;
    for (auto& loop : impl_->loops) {
        Accept(*loop, impl_->worker);
        threads.emplace_back([&io = loop->io] { io.run(); });
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // stop makes each run return and leaves pending handlers unrun; the threads are joined before
    // the loops are destroyed with the front.
    for (auto& loop : impl_->loops) loop->io.stop();
    for (auto& t : threads) t.join();
}

}  // namespace tabeliks::service
