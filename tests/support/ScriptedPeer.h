// A journal service stand-in on 127.0.0.1: records the raw bytes of each
// request and answers with scripted bytes, optionally in pieces with pauses.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tabeliks::testing {

struct ReplyPiece {
    std::string bytes;
    std::chrono::milliseconds pauseBefore{0};
};

class ScriptedPeer {
public:
    enum class AfterReply { Close, StayOpen };

    explicit ScriptedPeer(std::vector<ReplyPiece> reply, AfterReply after = AfterReply::Close);
    explicit ScriptedPeer(std::string reply) : ScriptedPeer(std::vector<ReplyPiece>{{std::move(reply)}}) {}
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string Url() const;
    // The raw bytes of every request received so far, one per connection.
    std::vector<std::string> Requests() const;

private:
    void Serve();
    void Answer(int client);

    std::vector<ReplyPiece> reply_;
    AfterReply after_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<int> openClients_;
    std::thread thread_;
};

// Reads one HTTP request (head and Content-Length body) off a socket.
std::string ReadHttpRequest(int socket);

}  // namespace tabeliks::testing
