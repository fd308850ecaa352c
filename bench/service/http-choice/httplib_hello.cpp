// The same fixed answer from cpp-httplib, for choosing the HTTP layer.
#include <httplib.h>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 8091;
    const std::string body(argc > 2 ? std::atoi(argv[2]) : 1200, 'x');
    httplib::Server server;
    server.Post("/answer.php", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/json; charset=utf-8");
    });
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
