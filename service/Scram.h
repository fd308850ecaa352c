// SCRAM-SHA-256 (RFC 5802, RFC 7677): the server's half, and the verifier
// that is all the journal keeps of a password.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabeliks::service {

// Raw bytes; stored base64-encoded.
struct ScramVerifier {
    std::string salt;
    int iterations = 0;
    std::string storedKey;
    std::string serverKey;
};

// RFC 7677 asks for at least 4096; PBKDF2 at this count costs the client a
// fraction of a second once per sign-in and a password guesser as much per guess.
constexpr int kDefaultIterations = 600000;
constexpr int kLeastIterations = 4096;

ScramVerifier MakeVerifier(std::string_view password, int iterations);
// The password-derived keys for a given salt: what the client computes.
std::string SaltedPassword(std::string_view password, std::string_view salt, int iterations);
std::string ClientKeyOf(std::string_view saltedPassword);
std::string ServerKeyOf(std::string_view saltedPassword);

std::string Sha256(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);
std::string RandomBytes(std::size_t count);
std::string Base64(std::string_view bytes);
// Strict: padding required, no blanks; empty when malformed.
std::optional<std::string> FromBase64(std::string_view text);
bool SameBytes(std::string_view a, std::string_view b);  // in constant time

struct ClientFirst {
    std::string gs2Header;  // "n,," or "y,,": no channel binding over plain HTTP
    std::string bare;       // "n=...,r=..."
    std::string login;      // saslname decoded
    std::string nonce;
};
// Throws Refusal 400 for a message that is not a client-first-message we take.
ClientFirst ParseClientFirst(std::string_view message);

struct ClientFinal {
    std::string channelBinding;  // c= decoded
    std::string nonce;
    std::string proof;           // p= decoded
    std::string withoutProof;    // for the AuthMessage
};
ClientFinal ParseClientFinal(std::string_view message);

}  // namespace tabeliks::service
