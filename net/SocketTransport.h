// The transport over TCP sockets: BSD sockets here, Winsock in the client.
#pragma once

#include "Transport.h"

namespace tabeliks {

// A new blocking connection per exchange, bounded by the exchange limits.
// On Windows the caller keeps Winsock started (WinsockSession) meanwhile.
class SocketTransport final : public Transport {
public:
    std::unique_ptr<Connection> Connect(const std::string& host, std::uint16_t port,
                                        const ExchangeLimits& limits) override;
};

}  // namespace tabeliks
