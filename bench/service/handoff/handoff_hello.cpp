// The journal service's shape without its work: Boost.Beast, one io_context
// per thread with its own SO_REUSEPORT acceptor, and a fixed answer that is
// sent only after a second thread has taken the waiting requests as a batch,
// spent WORK_US of CPU on each, written a WAL-sized append and synced it.
// usage: handoff_hello PORT ANSWER_BYTES WORK_US SYNC(0|1) [HANDOFF(0|1)]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The answer and the three switches are set once in main, before any thread starts. After that
// they are only read.
std::string body;
int workUs = 0;
bool syncEach = true;
// When false, each request is answered on its own loop thread at once, and the journal thread
// never wakes.
bool handoff = true;

struct Session;

// One acceptor and its own io_context, run by one thread. The concurrency hint of 1 tells Asio
// only that thread uses it.
struct Loop {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
};

// The mutex, the condition variable and the waiting list are shared by the loop threads, which add
// sessions, and the journal thread, which takes them.
std::mutex mutex;
std::condition_variable wake;
std::vector<std::shared_ptr<Session>> waiting;

// Each session is kept alive only by the shared pointers held in pending handlers, in the waiting
// list or in a posted batch.
struct Session : std::enable_shared_from_this<Session> {
    Session(tcp::socket s, Loop& l) : stream(std::move(s)), loop(l) {}
    beast::tcp_stream stream;
    Loop& loop;
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::response<http::string_body> res;

    void Read() {
        http::async_read(stream, buffer, req, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Close();
            // Without handoff, the answer goes out straight from the read handler on this loop's
            // thread.
            if (!handoff) return self->Write();
            {
                std::lock_guard lock(mutex);
                // The session's own shared pointer goes into the batch, so it outlives this
                // handler until the journal posts its write.
                waiting.push_back(self);
            }
            // The notify comes after the lock is released, so the woken journal thread can take
            // the mutex at once.
            wake.notify_one();
        });
    }
    // Must run on the session's own loop thread. The journal reaches it only through asio::post to
    // that loop.
    void Write() {
        res = {http::status::ok, req.version()};
        res.set(http::field::content_type, "application/json; charset=utf-8");
        res.body() = body;
        res.keep_alive(req.keep_alive());
        res.prepare_payload();
        http::async_write(stream, res, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // A keep-alive answer starts the next read on the same connection. Any error or a
            // closing answer ends it.
            if (!ec && self->res.keep_alive()) return self->Read();
            self->Close();
        });
    }
    // Errors are ignored here, because the connection is being dropped either way.
    void Close() {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.close();
    }
};

// Re-arms itself after every accept, failed or not, so the acceptor keeps listening.
void Accept(Loop& loop) {
    loop.acceptor.async_accept([&loop](beast::error_code ec, tcp::socket s) {
        if (!ec) std::make_shared<Session>(std::move(s), loop)->Read();
        // Called inside the handler, so exactly one accept is pending per loop at any time.
        Accept(loop);
    });
}

// Three 4 KiB pages with their frame headers, as SQLite appends to its WAL
// for a small transaction, then one sync for the batch.
void Journal(const std::vector<std::unique_ptr<Loop>>& loops, const std::string& walPath) {
    // O_TRUNC starts each run with an empty file.
    const int fd = open(walPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // Each frame is 4120 bytes: a 4096-byte page plus its header. Three frames make 12360 bytes
    // per batch.
    std::vector<char> frames(3 * 4120, 'w');
    // Write offset for the next batch. It wraps so the file never grows past 4 MiB.
    off_t at = 0;
    std::vector<std::shared_ptr<Session>> taken;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            // Sleeps until at least one session is waiting. The predicate also covers spurious
            // wake-ups.
            wake.wait(lock, [] { return !waiting.empty(); });
            // The swap takes the whole batch and leaves an empty list behind, so the lock is held
            // only for the swap.
            taken.swap(waiting);
        }
        // The CPU cost scales with the batch. For example, WORK_US of 50 and 8 sessions spin for
        // 400 µs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(workUs) * taken.size();
        while (std::chrono::steady_clock::now() < until) {
        }
        // One write per batch, not per request. That is what the batching measures.
        if (pwrite(fd, frames.data(), frames.size(), at) < 0) std::abort();
        // The offset wraps modulo 4194304. For example, after 339 batches (339 × 12360 = 4190040)
        // the next offset is 4202400 mod 4194304 = 8096.
        at = (at + static_cast<off_t>(frames.size())) % (4 << 20);
        // With SYNC set to 0, the data is written but never forced to disk.
        if (syncEach && fdatasync(fd) != 0) std::abort();
        // Splits the batch by owning loop and posts one handler per loop. Each socket is then
        // written only by its own thread.
        for (const auto& loop : loops) {
            std::vector<std::shared_ptr<Session>> mine;
            for (auto& s : taken) {
                if (&s->loop == loop.get()) mine.push_back(s);
            }
            if (!mine.empty()) asio::post(loop->io, [mine = std::move(mine)] {
                for (const auto& s : mine) s->Write();
            });
        }
        // Dropping the batch's references leaves the posted lambdas as the sessions' only owners.
        taken.clear();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Fewer than four arguments ends the program with code 2 before anything opens.
    if (argc < 5) return 2;
    const auto port = static_cast<unsigned short>(std::atoi(argv[1]));
    body.assign(static_cast<std::size_t>(std::atoi(argv[2])), 'x');
    workUs = std::atoi(argv[3]);
    syncEach = std::atoi(argv[4]) != 0;
    // HANDOFF is optional and defaults to on.
    handoff = argc < 6 || std::atoi(argv[5]) != 0;
    std::vector<std::unique_ptr<Loop>> loops;
    // Always two loops. Each binds the same address and port, which SO_REUSEPORT allows, and the
    // kernel spreads incoming connections between them.
    for (int i = 0; i < 2; ++i) {
        auto loop = std::make_unique<Loop>();
        const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
        loop->acceptor.open(at.protocol());
        loop->acceptor.set_option(asio::socket_base::reuse_address(true));
        // Asio has no named option for SO_REUSEPORT, so a generic boolean socket option carries
        // it.
        loop->acceptor.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true));
        loop->acceptor.bind(at);
        loop->acceptor.listen(asio::socket_base::max_listen_connections);
        Accept(*loop);
        loops.push_back(std::move(loop));
    }
    // The journal thread never returns from its loop, so the joins below only end when the process
    // is stopped.
    std::thread journal([&loops] { Journal(loops, "handoff-wal"); });
    std::vector<std::thread> threads;
    for (auto& loop : loops) threads.emplace_back([&io = loop->io] { io.run(); });
    for (auto& t : threads) t.join();
    journal.join();
}
