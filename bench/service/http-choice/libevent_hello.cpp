// The same fixed answer from libevent's evhttp: one event loop per thread,
// each with its own SO_REUSEPORT listener.
#include <event2/buffer.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

static std::string body;

// Runs for each POST to /answer.php. The body is copied into a fresh buffer for each reply.
static void Answer(evhttp_request* req, void*) {
    evbuffer* out = evbuffer_new();
    // evbuffer_add copies the bytes, so the shared body string is never handed to libevent.
    evbuffer_add(out, body.data(), body.size());
    evhttp_add_header(evhttp_request_get_output_headers(req), "Content-Type", "application/json; charset=utf-8");
    // The buffer is freed right after the reply is queued, so nothing per request outlives this
    // call.
    evhttp_send_reply(req, 200, "OK", out);
    evbuffer_free(out);
}

static int Listener(int port) {
    // The socket is non-blocking, as evhttp needs for its event loop.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Every thread calls this for the same port. SO_REUSEPORT lets each bind succeed and spreads
    // connections among the listeners.
    setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    // A bind or listen failure ends the whole process with code 1.
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1024) != 0) std::exit(1);
    return s;
}

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 8092;
    body.assign(argc > 2 ? std::atoi(argv[2]) : 1200, 'x');
    const int threads = argc > 3 ? std::atoi(argv[3]) : 2;
    std::vector<std::thread> loops;
    for (int i = 0; i < threads; ++i) {
        loops.emplace_back([port] {
            event_base* base = event_base_new();
            evhttp* http = evhttp_new(base);
            // Requests with any other method are refused before reaching a callback.
            evhttp_set_allowed_methods(http, EVHTTP_REQ_POST);
            evhttp_set_cb(http, "/answer.php", Answer, nullptr);
            // Each thread owns its own event base and listener, so no state is shared between
            // loops except the read-only body.
            evhttp_accept_socket(http, Listener(port));
            event_base_dispatch(base);
        });
    }
    for (auto& t : loops) t.join();
}
