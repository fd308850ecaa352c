// The SCRAM-SHA-256 sign-in, spoken as a client would, over the client's exchange.
#include <gtest/gtest.h>

#include "Failure.h"
#include "FormBody.h"
#include "HttpAnswer.h"
#include "HttpRequest.h"
#include "JsonDocument.h"
#include "RequestText.h"
#include "School.h"
#include "Scram.h"
#include "Text.h"

namespace tabeliks::service::testing {
namespace {

// The first row of the procedure's answer, its members by position, or the failure's message.
struct Called {
    std::string failure;
    // The members of the answer's first row, as text, in their order.
    std::vector<std::string> row;
};

// Each call opens its own connection and posts `name` and `P1` as a form. It reads the answer,
// parses it as JSON and takes the first child of the member named after the procedure. Any
// `Failure` along the way, including a refusing status line, becomes `failure` with an empty row.
Called Call(std::uint16_t port, const std::string& procedure, const std::string& message) {
    const RequestLines lines = {u"name=" + U16(procedure), u"P1=" + U16(message)};
    SocketTransport transport;
    ExchangeLimits limits;
    try {
        auto connection = transport.Connect("127.0.0.1", port, limits);
        connection->Send(PostRequestBytes(ParseUrl("http://127.0.0.1:" + std::to_string(port) + "/answer.php"),
                                          FormBody(lines)));
        const HttpAnswer answer = ReadAnswer(*connection, limits.largestAnswer);
        const auto json = JsonDocument::Parse(answer.body);
        Called called;
        // `FirstMember` is dereferenced unchecked, so a successful answer must carry the
        // procedure's member.
        const JsonValue row = json->Root().FirstMember(U16(procedure))->FirstChild();
        for (std::size_t i = 0; i < row.Count(); ++i) called.row.emplace_back(row.MemberAt(i)->Text());
        return called;
    } catch (const Failure& f) {
        return Called{ToUtf8(f.Message()), {}};
    }
}

// The value of one attribute ("r", "s", "i", ...) of a SCRAM message.
std::string Member(const std::string& message, char name) {
    // Walks the comma-separated attributes. In "r=abc,s=xyz,i=4096" with name 'i', the start moves
    // 0 → 6 → 12. There `find` gives npos, clamped to the size 18, so the result is "4096". Using
    // `<=` lets an empty last attribute be visited. An absent name gives an empty string.
    std::size_t at = 0;
    while (at <= message.size()) {
        const std::size_t comma = std::min(message.find(',', at), message.size());
        if (comma - at >= 2 && message[at] == name && message[at + 1] == '=') return message.substr(at + 2, comma - at - 2);
        at = comma + 1;
    }
    return {};
}

// `bare` is the client's first message without its header, `final` the message sent to
// SCRAM_final, and `expectedServerFinal` the verifier a genuine service must return.
struct ClientSide {
    std::string bare;
    std::string serverFirst;
    std::string final;
    std::string expectedServerFinal;
};

// Salts the password with the service's salt and iteration count. The auth message is bare,
// server-first and final-without-proof joined by commas. The proof is the client key XORed with
// the HMAC of that message under SHA-256 of the client key. The expected answer is the HMAC under
// the server key.
ClientSide Prove(const std::string& login, const std::string& password, const std::string& clientNonce,
                 const std::string& serverFirst, const std::string& binding = "biws") {
    ClientSide c;
    c.bare = "n=" + login + ",r=" + clientNonce;
    c.serverFirst = serverFirst;
    const std::string salted =
        SaltedPassword(password, *FromBase64(Member(serverFirst, 's')), std::stoi(Member(serverFirst, 'i')));
    const std::string clientKey = ClientKeyOf(salted);
    const std::string withoutProof = "c=" + binding + ",r=" + Member(serverFirst, 'r');
    const std::string auth = c.bare + "," + serverFirst + "," + withoutProof;
    std::string proof = clientKey;
    const std::string signature = HmacSha256(Sha256(clientKey), auth);
    // Both operands are SHA-256 sized (32 bytes), so the XOR covers the whole proof.
    for (std::size_t i = 0; i < proof.size(); ++i) proof[i] = static_cast<char>(proof[i] ^ signature[i]);
    c.final = withoutProof + ",p=" + Base64(proof);
    c.expectedServerFinal = "v=" + Base64(HmacSha256(ServerKeyOf(salted), auth));
    return c;
}

// Checks `Prove` alone, with no service, against fixed inputs and their fixed expected final
// message and server signature.
TEST(SignIn, TheKeysFollowTheRfc7677Example) {
    const std::string serverFirst =
        "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096";
    const ClientSide c = Prove("user", "pencil", "rOprNGfwEbeRWgbNEkqO", serverFirst);
    EXPECT_EQ(c.final, "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,"
                       "p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=");
    EXPECT_EQ(c.expectedServerFinal, "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=");
}

// Anna's password is set through the admin command with 4096 iterations, read from standard input.
// Every login passes the first step. The wrong password, the teacher without one and the unknown
// login all get the same refusal at the final step. Any final message, accepted or not, is refused
// when sent a second time.
TEST(SignIn, OnlyTheRightPasswordPassesAndEachExchangeOnce) {
    School school;
    const std::string password = "верный пароль 7";
    const Outcome set = RunAdmin(school.db.Url(), {"passwd", "anna", "--iterations", "4096"}, password + "\n");
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const std::uint16_t port = school.service->Port();

    struct Row {
        std::string login;
        std::string password;
        std::string failure;
        const char* shows;
    };
    const Row rows[] = {
        {"anna", password, "", "the right password"},
        {"anna", "верный пароль 8", "HTTP/1.0 403 sign-in failed", "a wrong password"},
        {"boris", password, "HTTP/1.0 403 sign-in failed", "a teacher without a password"},
        {"nobody", password, "HTTP/1.0 403 sign-in failed", "an unknown login gets as far as the proof"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        const Called first = Call(port, "SCRAM_first", "n,,n=" + r.login + ",r=fyko+d2lbbFgONRv9qkxdawL");
        // The first step succeeds even for an unknown login, so it cannot tell which logins exist.
        ASSERT_EQ(first.failure, "");
        const std::string serverFirst = first.row.at(0);
        EXPECT_TRUE(Member(serverFirst, 'r').starts_with("fyko+d2lbbFgONRv9qkxdawL"));
        // Only anna's stored count is 4096; the others are answered with `kDefaultIterations`.
        EXPECT_EQ(Member(serverFirst, 'i'), r.login == "anna" ? "4096" : std::to_string(kDefaultIterations));
        EXPECT_EQ(FromBase64(Member(serverFirst, 's'))->size(), 16u);
        const ClientSide c = Prove(r.login, r.password, "fyko+d2lbbFgONRv9qkxdawL", serverFirst);
        const Called final = Call(port, "SCRAM_final", c.final);
        EXPECT_EQ(final.failure, r.failure);
        if (r.failure.empty()) {
            EXPECT_EQ(final.row.at(0), c.expectedServerFinal);
            // A successful final answer's second and third members are the teacher's id and name.
            EXPECT_EQ(final.row.at(1), std::to_string(school.anna));
            EXPECT_EQ(final.row.at(2), "Анна Петровна");
        }
        EXPECT_EQ(Call(port, "SCRAM_final", c.final).failure, "HTTP/1.0 403 sign-in failed") << "a replay";
    }
    // Two tries for the same unknown login with different nonces must show the same salt, so
    // repeated tries give no sign that the login is missing.
    const Called unknownTwice[] = {Call(port, "SCRAM_first", "n,,n=nobody,r=a"), Call(port, "SCRAM_first", "n,,n=nobody,r=b")};
    EXPECT_EQ(Member(unknownTwice[0].row.at(0), 's'), Member(unknownTwice[1].row.at(0), 's'))
        << "an unknown login's salt does not change between tries";

    // Every column of anna's row is searched for a word of the password; NULL columns count as
    // empty text.
    const Rows stored = school.db.Query("SELECT * FROM teacher WHERE login = 'anna'");
    for (const auto& column : stored.Row(0)) {
        EXPECT_EQ(column.value_or("").find("пароль"), std::string::npos) << "no password is stored";
    }
}

// Each malformed first or final message gets its own status line. Afterwards `sign_in` must be
// empty, so refused messages leave no row behind.
TEST(SignIn, RefusesMessagesItDoesNotTake) {
    School school;
    const std::uint16_t port = school.service->Port();
    struct Row {
        const char* procedure;
        const char* message;
        const char* failure;
        const char* shows;
    };
    const Row rows[] = {
        {"SCRAM_first", "p=tls-unique,,n=anna,r=abc", "HTTP/1.0 400 SCRAM channel binding is not offered over plain HTTP",
         "channel binding"},
        {"SCRAM_first", "n,a=boss,n=anna,r=abc",
         "HTTP/1.0 400 malformed SCRAM client-first-message: it must begin with n,, (an authzid is not taken)",
         "an authorisation identity"},
        {"SCRAM_first", "n,,n=anna", "HTTP/1.0 400 malformed SCRAM client-first-message: r= is missing", "no nonce"},
        {"SCRAM_first", "n,,n=an=na,r=abc", "HTTP/1.0 400 malformed SCRAM client-first-message: the user name is malformed",
         "a bare = in the user name"},
        {"SCRAM_final", "c=biws,r=never-issued,p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=",
         "HTTP/1.0 403 sign-in failed", "a nonce the service never gave"},
        {"SCRAM_final", "c=biws,r=abc,p=short", "HTTP/1.0 400 malformed SCRAM client-final-message: the proof is malformed",
         "a proof that is no SHA-256"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(Call(port, r.procedure, r.message).failure, r.failure);
    }
    EXPECT_EQ(school.db.Count("sign_in"), 0) << "nothing kept of refused messages";
}

}  // namespace
}  // namespace tabeliks::service::testing
