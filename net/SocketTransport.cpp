/*
 * Opens TCP connections to the journal service and wraps each in a Connection whose sends and
 * timed reads turn socket errors into Failure messages for the teacher. SocketTransport::Connect
 * resolves the host and tries each address through ConnectTo. ConnectTo connects in non-blocking
 * mode so WaitFor can bound the connect by its timeout, then restores blocking mode.
 * SocketConnection owns the socket: Receive waits up to the read timeout before each recv, while
 * Send blocks until every byte is handed over. Socket type, error codes and closing differ per
 * platform only in the helpers at the top.
 */
#include "SocketTransport.h"

#include <string>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "Failure.h"
#include "Unique.h"
#include "Text.h"

namespace tabeliks {
namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
const NativeSocket kNoSocket = INVALID_SOCKET;
int LastError() { return WSAGetLastError(); }
void CloseSocket(NativeSocket s) { closesocket(s); }
constexpr int kRefused = WSAECONNREFUSED;
constexpr int kTimedOut = WSAETIMEDOUT;
// Codes that ConnectFailed reports as an unreachable network or host.
constexpr int kUnreachable[] = {WSAENETUNREACH, WSAEHOSTUNREACH};
constexpr int kBroken[] = {WSAECONNRESET, WSAECONNABORTED, WSAENETRESET};
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;
int LastError() { return errno; }
void CloseSocket(NativeSocket s) { close(s); }
constexpr int kRefused = ECONNREFUSED;
constexpr int kTimedOut = ETIMEDOUT;
constexpr int kUnreachable[] = {ENETUNREACH, EHOSTUNREACH};
// Codes that TransferFailed reports as a broken connection. EPIPE arrives here because Send
// suppresses SIGPIPE.
constexpr int kBroken[] = {ECONNRESET, ECONNABORTED, EPIPE};
#endif

// The handle type, its invalid value and its close call, which are the traits UniqueSocket is
// built from.
struct SocketTraits {
    using Handle = NativeSocket;
    static Handle Invalid() { return kNoSocket; }
    static void Close(Handle s) { CloseSocket(s); }
};
using UniqueSocket = Unique<SocketTraits>;

// Owns the getaddrinfo list and frees it whenever Connect returns or throws. This includes after a
// successful connect, since the socket no longer needs the address.
struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head) freeaddrinfo(head);
    }
};

// Host and port as shown in messages: the host, a colon, then the port in decimal.
std::u16string Where(const std::string& host, std::uint16_t port) {
    return FromLatin1(host) + u":" + DecimalText(port);
}

// True when code equals any element of codes. It is an abbreviated template over any iterable of
// ints, here the fixed error arrays.
bool OneOf(int code, const auto& codes) {
    for (int c : codes) {
        if (c == code) return true;
    }
    return false;
}

// The technical second text of a Failure: the failing call's name and the raw platform error
// number.
std::string Detail(const char* call, int code) { return std::string(call) + " failed, error " + std::to_string(code); }

// Picks the teacher-facing message from the code: refused, timed out, unreachable, or a general
// one. Every path throws.
[[noreturn]] void ConnectFailed(const std::string& host, std::uint16_t port, int code) {
    const std::u16string where = Where(host, port);
    if (code == kRefused) throw Failure(u"The journal service at " + where + u" refused the connection", Detail("connect", code));
    if (code == kTimedOut) throw Failure(u"The journal service at " + where + u" did not accept the connection", Detail("connect", code));
    if (OneOf(code, kUnreachable)) throw Failure(u"The journal service at " + where + u" cannot be reached from this computer", Detail("connect", code));
    throw Failure(u"Cannot connect to the journal service at " + where, Detail("connect", code));
}

// A reset, abort or broken pipe reads as a broken connection; any other code as a failed exchange.
// Every path throws.
[[noreturn]] void TransferFailed(const char* call, int code) {
    if (OneOf(code, kBroken)) throw Failure(u"The connection to the journal service was broken", Detail(call, code));
    throw Failure(u"The exchange with the journal service failed", Detail(call, code));
}

// Whole seconds print as seconds, anything else as milliseconds: 5000 gives "5 s", 1500 gives
// "1500 ms".
std::u16string Seconds(std::chrono::milliseconds ms) {
    const auto count = ms.count();
    if (count % 1000 == 0) return DecimalText(count / 1000) + u" s";
    return DecimalText(count) + u" ms";
}

// Toggles only the non-blocking flag. On POSIX the other file status flags read by F_GETFL are
// kept.
void SetBlocking(NativeSocket s, bool blocking) {
#ifdef _WIN32
    u_long nonBlocking = blocking ? 0 : 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
#else
    const int flags = fcntl(s, F_GETFL, 0);
    fcntl(s, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
#endif
}

enum class Wait { Ready, TimedOut, Failed };

// poll() here; select() on Windows, whose WSAPoll misses failed connects before Windows 10 2004.
Wait WaitFor(NativeSocket s, bool forWriting, std::chrono::milliseconds timeout) {
#ifdef _WIN32
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    // The millisecond timeout split into seconds and microseconds: 2500 gives 2 s and 500000 µs.
    timeval tv{static_cast<long>(timeout.count() / 1000), static_cast<long>((timeout.count() % 1000) * 1000)};
    // Winsock ignores the first argument. A failed connect lands in the exception set, which still
    // counts toward n, so the caller learns the outcome from SO_ERROR.
    const int n = select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, &failed, &tv);
#else
    // A failed connect also makes poll report the socket, via POLLERR or POLLHUP. The caller's
    // SO_ERROR check tells success from failure.
    pollfd p{s, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    int n;
    do {
        // A signal interrupting poll retries it instead of counting as a failure.
        n = poll(&p, 1, static_cast<int>(timeout.count()));
    } while (n < 0 && errno == EINTR);
#endif
    // With one socket, any positive count is Ready, even when the readiness is an error condition.
    if (n == 0) return Wait::TimedOut;
    if (n < 0) return Wait::Failed;
    return Wait::Ready;
}

class SocketConnection final : public Connection {
public:
    SocketConnection(UniqueSocket s, std::chrono::milliseconds readTimeout)
        : socket_(std::move(s)), readTimeout_(readTimeout) {}

    // send may take fewer bytes than offered, so the loop drops what went out and sends the rest
    // until the view is empty.
    void Send(std::string_view bytes) override {
        while (!bytes.empty()) {
#ifdef _WIN32
            const int sent = send(socket_.Get(), bytes.data(), static_cast<int>(bytes.size()), 0);
#else
            // MSG_NOSIGNAL makes writing to a closed peer fail with EPIPE instead of raising
            // SIGPIPE.
            const ssize_t sent = send(socket_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
#endif
            if (sent < 0) TransferFailed("send", LastError());
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
    }

    // Waits at most readTimeout_ for data, then returns whatever recv delivers, up to capacity. A
    // return of 0 means the peer closed the connection.
    std::size_t Receive(char* buffer, std::size_t capacity) override {
        switch (WaitFor(socket_.Get(), false, readTimeout_)) {
            case Wait::Ready: break;
            case Wait::TimedOut:
                throw Failure(u"The journal service did not answer within " + Seconds(readTimeout_));
            // TransferFailed throws, so this case never reaches recv.
            case Wait::Failed: TransferFailed("wait", LastError());
        }
#ifdef _WIN32
        const int got = recv(socket_.Get(), buffer, static_cast<int>(capacity), 0);
#else
        const ssize_t got = recv(socket_.Get(), buffer, capacity, 0);
#endif
        if (got < 0) TransferFailed("recv", LastError());
        return static_cast<std::size_t>(got);
    }

private:
    UniqueSocket socket_;
    std::chrono::milliseconds readTimeout_;
};

UniqueSocket ConnectTo(const addrinfo& address, const std::string& host, std::uint16_t port,
                       std::chrono::milliseconds timeout) {
    // s owns the socket from here, so every throw below closes it.
    UniqueSocket s(socket(address.ai_family, address.ai_socktype, address.ai_protocol));
    if (s.Get() == kNoSocket) TransferFailed("socket", LastError());
    // Non-blocking only for the connect, so connect returns at once and WaitFor can bound it by
    // the connect timeout.
    SetBlocking(s.Get(), false);
    if (connect(s.Get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        const int code = LastError();
#ifdef _WIN32
        // This code means the connect is under way rather than failed.
        const bool pending = code == WSAEWOULDBLOCK;
#else
        const bool pending = code == EINPROGRESS;
#endif
        if (!pending) ConnectFailed(host, port, code);
        switch (WaitFor(s.Get(), true, timeout)) {
            case Wait::Ready: break;
            case Wait::TimedOut:
                throw Failure(u"The journal service at " + Where(host, port) + u" did not accept the connection within " +
                              Seconds(timeout));
            case Wait::Failed: ConnectFailed(host, port, LastError());
        }
        // Writability alone does not mean success. SO_ERROR holds the pending connect's result,
        // which is 0 when it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        if (error != 0) ConnectFailed(host, port, error);
    }
    // Back to blocking for Send and Receive. Receive bounds its own waits with WaitFor.
    SetBlocking(s.Get(), true);
    // The request goes out in one send; do not hold it back waiting for an ACK.
    int noDelay = 1;
    setsockopt(s.Get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    return s;
}

}  // namespace

// Resolves host for TCP over IPv4 or IPv6 and returns a connection on the first address that
// connects.
std::unique_ptr<Connection> SocketTransport::Connect(const std::string& host, std::uint16_t port,
                                                     const ExchangeLimits& limits) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    AddressList addresses;
    const std::string service = std::to_string(port);
    // A nonzero rc means the name did not resolve. rc itself goes into the detail text.
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses.head); rc != 0) {
        throw Failure(u"The journal service host \"" + FromLatin1(host) + u"\" was not found",
                      "getaddrinfo failed, error " + std::to_string(rc));
    }
    // Every address in turn; the failure of the last one is the one reported.
    for (const addrinfo* a = addresses.head; a != nullptr; a = a->ai_next) {
        try {
            return std::make_unique<SocketConnection>(ConnectTo(*a, host, port, limits.connectTimeout),
                                                      limits.readTimeout);
        } catch (const Failure&) {
            // Failures on earlier addresses are swallowed so the next one is tried.
            if (a->ai_next == nullptr) throw;
        }
    }
    // Reached only when resolution succeeded but yielded an empty list.
    throw Failure(u"The journal service host \"" + FromLatin1(host) + u"\" has no address");
}

}  // namespace tabeliks
