// How the exchange reaches the journal service: bytes out, bytes in.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tabeliks {

// Bounds every exchange, so a silent or runaway service cannot freeze the
// window forever or exhaust memory.
struct ExchangeLimits {
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds readTimeout{30000};
    std::size_t largestAnswer = std::size_t{64} << 20;
};

// One connection, owned by one exchange. Failures throw Failure.
class Connection {
public:
    virtual ~Connection() = default;
    virtual void Send(std::string_view bytes) = 0;
    // Blocks at most the read time-out; returns 0 once the peer has closed.
    virtual std::size_t Receive(char* buffer, std::size_t capacity) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    virtual std::unique_ptr<Connection> Connect(const std::string& host, std::uint16_t port,
                                                const ExchangeLimits& limits) = 0;
};

}  // namespace tabeliks
