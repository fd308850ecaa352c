// The answer read off a real socket from a scripted peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Failure.h"
#include "HttpAnswer.h"
#include "SocketTransport.h"
#include "Text.h"
#include "support/ScriptedPeer.h"

namespace tabeliks {
namespace {

using testing::ReplyPiece;
using testing::ScriptedPeer;
using namespace std::chrono_literals;

// Only one side is filled: body and contentType when ReadAnswer returns, or failure when a Failure
// is caught. An empty failure therefore means success.
struct Outcome {
    std::string body;           // when it succeeded
    std::string contentType;
    std::u16string failure;     // when it failed
};

// Each call opens one connection, sends a fixed POST with an empty body, and reads the answer up
// to limits.largestAnswer. A Failure from Connect, Send or ReadAnswer lands in failure, while any
// other exception escapes and fails the test.
Outcome Exchange(ScriptedPeer& peer, const ExchangeLimits& limits = {}) {
    SocketTransport transport;
    Outcome outcome;
    try {
        auto connection = transport.Connect("127.0.0.1", peer.Port(), limits);
        // The peer's reply is scripted, so the content of this request does not change what comes
        // back.
        connection->Send("POST /answer.php HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
        HttpAnswer answer = ReadAnswer(*connection, limits.largestAnswer);
        outcome.body = answer.body;
        outcome.contentType = answer.contentType;
    } catch (const Failure& f) {
        outcome.failure = f.Message();
    }
    return outcome;
}

// Traced rows: Content-Length 5 takes "hello" and leaves "-and-more" unread. In the chunked rows,
// 3 plus 2 bytes make "hello", with the ";x=y" extension ignored. The 100 Continue head is skipped
// before the 200.
TEST(Answer, BodyIsDelimitedAsTheServiceSays) {
    struct Row {
        std::vector<ReplyPiece> reply;
        std::string body;
        const char* shows;
    };
    const Row rows[] = {
        {{{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello-and-more"}}, "hello", "Content-Length"},
        {{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2;x=y\r\nlo\r\n0\r\n\r\n"}}, "hello",
         "chunked, with a chunk extension"},
        {{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 99\r\n\r\n5\r\nhello\r\n0\r\nX-T: 1\r\n\r\n"}},
         "hello", "chunked wins over Content-Length; trailer fields are skipped"},
        {{{"HTTP/1.0 200 OK\r\n\r\nhel"}, {"lo", 50ms}}, "hello", "closed by the peer, in two pieces"},
        {{{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}, "ok", "100 then 200"},
        {{{"HTTP/1.1 204 No Content\r\n\r\n"}}, "", "204 has no body"},
        {{{"HTTP/1.1 201 Created\ncontent-length: 2\n\nok"}}, "ok", "bare LF line ends, any case of field names"},
        {{{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}, "", "an empty body"},
        {{{"HTTP/1.1 2"}, {"00 OK\r\nContent-Le", 30ms}, {"ngth: 2\r\n\r\no", 30ms}, {"k", 30ms}}, "ok",
         "the head split anywhere"},
    };
    for (const Row& r : rows) {
        // SCOPED_TRACE labels any failure inside the loop with the row's description.
        SCOPED_TRACE(r.shows);
        ScriptedPeer peer(r.reply);
        const Outcome outcome = Exchange(peer);
        // An empty failure confirms that the exchange succeeded before the body is compared.
        EXPECT_EQ(outcome.failure, u"");
        EXPECT_EQ(outcome.body, r.body);
    }
}

// An HTTP status other than success fails with the status line exactly as received, with an empty
// reason kept. Malformed or truncated replies fail with fixed texts instead. 101 fails because
// only 100 is treated as interim.
TEST(Answer, AnythingButSuccessFails) {
    struct Row {
        std::string reply;
        std::u16string message;
        const char* shows;
    };
    const Row rows[] = {
        {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops", u"HTTP/1.1 500 Internal Server Error",
         "the status line as received"},
        {"HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\n\r\n", u"HTTP/1.1 302 Found", "a redirect is not followed"},
        {"HTTP/1.0 404 \r\n\r\n", u"HTTP/1.0 404 ", "an empty reason"},
        {"HTTP/1.1 101 Switching Protocols\r\n\r\n", u"HTTP/1.1 101 Switching Protocols", "only 100 is interim"},
        {"", u"The journal service closed the connection without answering", "nothing at all"},
        {"hello there\r\n\r\n", u"The journal service's answer is not valid HTTP", "not HTTP"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", u"The connection to the journal service closed in "
         "the middle of the answer", "a body cut short"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", u"The journal service's answer is not valid HTTP",
         "a bad chunk size"},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", u"The journal service's answer is not valid HTTP",
         "a bad Content-Length"},
        {"HTTP/1.1 200 OK\r\nContent-Le", u"The connection to the journal service closed in the middle of the answer",
         "a head cut short"},
    };
    // Each row gets a fresh peer, so one row's reply cannot leak into the next.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        ScriptedPeer peer(r.reply);
        EXPECT_EQ(Exchange(peer).failure, r.message);
    }
}

// Limit of 1000 bytes: every row's size rises past it, whether through the head, Content-Length, a
// chunk, or a close-delimited body. The chunk size 7D0 is hexadecimal for 2000, the length of big.
TEST(Answer, LimitsBoundTheExchange) {
    ExchangeLimits limits;
    limits.largestAnswer = 1000;
    limits.readTimeout = 300ms;
    const std::u16string tooLarge = u"The journal service's answer is larger than 1000 bytes";
    struct Row {
        std::vector<ReplyPiece> reply;
        std::u16string message;
        const char* shows;
    };
    const std::string big(2000, 'x');
    const Row rows[] = {
        {{{"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n"}}, tooLarge, "an absurd Content-Length"},
        {{{"HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + big}}, tooLarge, "Content-Length over the limit"},
        {{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7D0\r\n" + big + "\r\n0\r\n\r\n"}}, tooLarge,
         "a chunk over the limit"},
        {{{"HTTP/1.0 200 OK\r\n\r\n" + big}}, tooLarge, "a close-delimited body over the limit"},
        {{{"HTTP/1.1 200 OK\r\nX: " + big + "\r\n\r\n"}}, tooLarge, "a head over the limit"},
        {{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\no"}}, u"The journal service did not answer within 300 ms",
         "a peer that stops sending"},
    };
    // StayOpen keeps the peer's socket open after the reply. In the last row, one of two promised
    // bytes arrives and the read must end by the 300 ms timeout.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        ScriptedPeer peer(r.reply, ScriptedPeer::AfterReply::StayOpen);
        EXPECT_EQ(Exchange(peer, limits).failure, r.message);
    }
}

// Binding to port 0 lets the system pick a free loopback port, and getsockname reads which one it
// chose. After close, nothing listens there, so Connect must report a refusal.
TEST(Answer, ConnectFailuresSayWhy) {
    // A port that was just free: nothing listens there.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t freePort = ntohs(address.sin_port);
    close(probe);

    SocketTransport transport;
    try {
        transport.Connect("127.0.0.1", freePort, {});
        FAIL() << "connected to a closed port";
    } catch (const Failure& f) {
        EXPECT_EQ(f.Message(), u"The journal service at 127.0.0.1:" + DecimalText(freePort) + u" refused the connection");
    }
    // The .invalid domain is reserved never to resolve, so the lookup failure is certain without
    // any network setup.
    try {
        transport.Connect("no-such-host.invalid", 80, {});
        FAIL() << "found a host under .invalid";
    } catch (const Failure& f) {
        EXPECT_EQ(f.Message(), u"The journal service host \"no-such-host.invalid\" was not found");
    }
}

// Backlog 0 with no accept call. Connections are kept in filling so that they stay open and the
// queue stays full.
TEST(Answer, ConnectTimesOut) {
    // A listener whose queue is full drops further connection attempts unanswered.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t port = ntohs(address.sin_port);

    ExchangeLimits limits;
    limits.connectTimeout = 300ms;
    SocketTransport transport;
    std::vector<std::unique_ptr<Connection>> filling;
    std::u16string message;
    // At most 8 attempts are made, and the loop stops at the first Failure. If none fails, message
    // stays empty and the expectation below fails.
    for (int i = 0; i < 8 && message.empty(); ++i) {
        try {
            filling.push_back(transport.Connect("127.0.0.1", port, limits));
        } catch (const Failure& f) {
            message = f.Message();
        }
    }
    close(listener);
    EXPECT_EQ(message, u"The journal service at 127.0.0.1:" + DecimalText(port) +
                           u" did not accept the connection within 300 ms");
}

}  // namespace
}  // namespace tabeliks
