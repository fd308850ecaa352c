// The HTTP side: POST /answer.php over HTTP/1.0 and 1.1, on Boost.Beast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "JournalWorker.h"

namespace tabeliks::service {

struct ListenOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8080;  // 0: any free port
    int threads = 0;            // 0: one per core
};

class HttpFront {
public:
    // Its loops are woken from the worker's thread: stop the worker first.
    HttpFront(JournalWorker& worker, const ListenOptions& options);
    ~HttpFront();
    std::uint16_t Port() const;
    // Serves until SIGINT or SIGTERM.
    void RunUntilSignalled();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tabeliks::service
