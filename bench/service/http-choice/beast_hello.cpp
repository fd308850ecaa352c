// The same fixed answer from Boost.Beast: one io_context per thread, each with
// its own SO_REUSEPORT acceptor, a coroutine-free async session per connection.
#include <utility>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Filled once in main before any loop thread starts, and only read afterwards.
static std::string body;

// Kept alive by the shared pointer each pending read or write handler captures. When the last
// handler ends without re-arming, the session is destroyed.
struct Session : std::enable_shared_from_this<Session> {
    explicit Session(tcp::socket s) : stream(std::move(s)) {}
    beast::tcp_stream stream;
    // Kept across requests, because it can already hold bytes of the next request on the
    // connection.
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::response<http::string_body> res;
    void Read() {
        // The message is reset before each read so no header or body from the previous request
        // carries over.
        req = {};
        http::async_read(stream, buffer, req, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                // On any read error, including the peer closing, only the send side is shut down.
                // The socket closes when the session is destroyed.
                self->stream.socket().shutdown(tcp::socket::shutdown_send, ec);
                return;
            }
            self->res = {http::status::ok, self->req.version()};
            self->res.set(http::field::content_type, "application/json; charset=utf-8");
            self->res.body() = body;
            self->res.keep_alive(self->req.keep_alive());
            self->res.prepare_payload();
            // Capturing self keeps the session and its response alive until the write finishes.
            http::async_write(self->stream, self->res, [self](beast::error_code ec, std::size_t) {
                if (!ec && self->res.keep_alive()) {
                    self->Read();
                    return;
                }
                // The response's keep-alive follows the request's, so a closing request ends here
                // after its answer.
                self->stream.socket().shutdown(tcp::socket::shutdown_send, ec);
            });
        });
    }
};

// Re-arms after every accept, successful or not, keeping one accept pending per acceptor.
static void Accept(tcp::acceptor& acceptor) {
    acceptor.async_accept([&acceptor](beast::error_code ec, tcp::socket s) {
        if (!ec) std::make_shared<Session>(std::move(s))->Read();
        Accept(acceptor);
    });
}

int main(int argc, char** argv) {
    // Defaults are port 8093, a body of 1200 bytes and 2 threads.
    const unsigned short port = argc > 1 ? std::atoi(argv[1]) : 8093;
    body.assign(argc > 2 ? std::atoi(argv[2]) : 1200, 'x');
    const int threads = argc > 3 ? std::atoi(argv[3]) : 2;
    std::vector<std::thread> loops;
    for (int i = 0; i < threads; ++i) {
        loops.emplace_back([port] {
            asio::io_context io(1);
            tcp::acceptor acceptor(io);
            const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
            acceptor.open(at.protocol());
            acceptor.set_option(asio::socket_base::reuse_address(true));
            int one = 1;
            // Each thread binds its own acceptor to the same port. SO_REUSEPORT lets the binds
            // succeed and lets the kernel share connections between them.
            setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
            acceptor.bind(at);
            // The backlog is 1024 pending connections per acceptor.
            acceptor.listen(1024);
            Accept(acceptor);
            io.run();
        });
    }
    for (auto& t : loops) t.join();
}
