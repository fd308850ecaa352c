#include "ScriptedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tabeliks::testing {

std::string ReadHttpRequest(int socket) {
    std::string bytes;
    size_t wanted = std::string::npos;
    char buffer[4096];
    // Reading ends once the head and Content-Length body are in, or early when five seconds pass
    // without data or the peer closes.
    while (wanted == std::string::npos || bytes.size() < wanted) {
        pollfd p{socket, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        const size_t headEnd = bytes.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            size_t length = 0;
            const size_t at = bytes.find("Content-Length: ");
            // 16 is the length of "Content-Length: ", matched case-sensitively and only inside the
            // head; a head ending at 100 with length 10 wants 114 bytes.
            if (at != std::string::npos && at < headEnd) length = std::stoul(bytes.substr(at + 16));
            wanted = headEnd + 4 + length;
        }
    }
    return bytes;
}

ScriptedPeer::ScriptedPeer(std::vector<ReplyPiece> reply, AfterReply after)
    : reply_(std::move(reply)), after_(after) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed port asks the system to choose one, and getsockname reads it back.
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

ScriptedPeer::~ScriptedPeer() {
    stopping_ = true;
    // Joining first means openClients_, filled by the server thread, is read only after that
    // thread has ended.
    thread_.join();
    close(listener_);
    for (int client : openClients_) close(client);
}

std::string ScriptedPeer::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/answer.php"; }

std::vector<std::string> ScriptedPeer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedPeer::Serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 20 ms timeout bounds how long the loop takes to see stopping_.
        if (poll(&p, 1, 20) <= 0) continue;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        Answer(client);
    }
}

void ScriptedPeer::Answer(int client) {
    std::string request = ReadHttpRequest(client);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    for (const ReplyPiece& piece : reply_) {
        std::this_thread::sleep_for(piece.pauseBefore);
        send(client, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL);
    }
    if (after_ == AfterReply::Close) {
        close(client);
    } else {
        openClients_.push_back(client);
    }
}

}  // namespace tabeliks::testing
