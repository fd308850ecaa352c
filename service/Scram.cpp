/*
 * Wraps the OpenSSL primitives the SCRAM-SHA-256 exchange needs and builds the stored verifier
 * from a password. Base64 encodes and decodes strictly. The two client messages are parsed into
 * their fields, and any input not in the accepted form throws Refusal 400. MakeVerifier runs
 * PBKDF2 over the password with a fresh salt. It keeps the SHA-256 of the client key and the
 * server key, never the salted password itself.
 */
#include "Scram.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

#include "Answer.h"
#include "FormFields.h"

namespace tabeliks::service {
namespace {

// Position in this string is the 6-bit value a base64 character stands for.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Printable ASCII but ",", as RFC 5802 allows in a nonce.
bool IsNonce(std::string_view text) {
    // An empty nonce is rejected.
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < 0x21 || c > 0x7E || c == ',') return false;
    }
    return true;
}

// In a name, "=2C" stands for a comma and "=3D" for "="; any other "=" or a bare comma is
// rejected, so "a=3Db" decodes to "a=b". The result must be non-empty and pass IsValidUtf8.
std::optional<std::string> DecodeSaslName(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ',') return std::nullopt;
        if (text[i] != '=') {
            out += text[i];
        } else if (text.substr(i, 3) == "=2C") {
            out += ',';
            i += 2;
        } else if (text.substr(i, 3) == "=3D") {
            out += '=';
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    if (out.empty() || !IsValidUtf8(out)) return std::nullopt;
    return out;
}

// It never returns, so the parsers go on after a call as though the check had passed.
[[noreturn]] void Malformed(const char* what) { throw Refusal(400, std::string("malformed SCRAM ") + what); }

}  // namespace

std::string Sha256(std::string_view data) {
    std::string out(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

std::string HmacSha256(std::string_view key, std::string_view data) {
    std::string out(SHA256_DIGEST_LENGTH, '\0');
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), reinterpret_cast<unsigned char*>(out.data()), &length)) {
        throw std::runtime_error("HMAC-SHA-256 failed");
    }
    return out;
}

std::string RandomBytes(std::size_t count) {
    std::string out(count, '\0');
    // RAND_bytes returns 1 only on success.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("the system's random source failed");
    }
    return out;
}

std::string SaltedPassword(std::string_view password, std::string_view salt, int iterations) {
    std::string out(SHA256_DIGEST_LENGTH, '\0');
    // PBKDF2-HMAC-SHA-256 yields 32 bytes, the length of out.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                          EVP_sha256(), static_cast<int>(out.size()), reinterpret_cast<unsigned char*>(out.data())) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

std::string ClientKeyOf(std::string_view saltedPassword) { return HmacSha256(saltedPassword, "Client Key"); }
std::string ServerKeyOf(std::string_view saltedPassword) { return HmacSha256(saltedPassword, "Server Key"); }

ScramVerifier MakeVerifier(std::string_view password, int iterations) {
    ScramVerifier v;
    // Each verifier gets 16 fresh random bytes of salt.
    v.salt = RandomBytes(16);
    v.iterations = iterations;
    std::string salted = SaltedPassword(password, v.salt, iterations);
    v.storedKey = Sha256(ClientKeyOf(salted));
    v.serverKey = ServerKeyOf(salted);
    // Wipes the salted password before its memory is freed, since it is enough to sign in.
    OPENSSL_cleanse(salted.data(), salted.size());
    return v;
}

std::string Base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Every 3 bytes become a 24-bit chunk read as four 6-bit indices. A short last group is filled
    // with zero bits, and '=' pads the output: "M" becomes "TQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            chunk = (chunk << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? kAlphabet[(chunk >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
    // The length must be a multiple of 4; empty text decodes to empty bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t chunk = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int value = 0;
            if (c == '=') {
                // '=' may appear only in the last group, only at its third or fourth place, and
                // nothing but '=' may follow it.
                if (i + 4 != text.size() || k < 2) return std::nullopt;
                ++padding;
            } else {
                if (padding) return std::nullopt;
                const char* at = std::char_traits<char>::find(kAlphabet, 64, c);
                if (!at) return std::nullopt;
                value = static_cast<int>(at - kAlphabet);
            }
            chunk = (chunk << 6) | static_cast<std::uint32_t>(value);
        }
        out += static_cast<char>(chunk >> 16);
        // Each '=' drops one output byte: "TQ==" yields the single byte of "M".
        if (padding < 2) out += static_cast<char>((chunk >> 8) & 255);
        if (padding < 1) out += static_cast<char>(chunk & 255);
    }
    return out;
}

bool SameBytes(std::string_view a, std::string_view b) {
    // Lengths are compared first, then the bytes are compared without stopping at the first
    // difference.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

ClientFirst ParseClientFirst(std::string_view message) {
    ClientFirst first;
    // The header must be exactly "n,," or "y,,". A channel-binding request is refused, and an
    // authzid, or anything else, is malformed.
    if (message.starts_with("n,,")) {
        first.gs2Header = "n,,";
    } else if (message.starts_with("y,,")) {
        first.gs2Header = "y,,";
    } else if (message.starts_with("p=")) {
        throw Refusal(400, "SCRAM channel binding is not offered over plain HTTP");
    } else {
        Malformed("client-first-message: it must begin with n,, (an authzid is not taken)");
    }
    // The bare message starts after the three header characters checked above.
    first.bare = std::string(message.substr(3));
    if (first.bare.starts_with("m=")) throw Refusal(400, "SCRAM extensions are not supported");
    if (!first.bare.starts_with("n=")) Malformed("client-first-message: n= is missing");
    const std::size_t comma = first.bare.find(',');
    if (comma == std::string::npos) Malformed("client-first-message: r= is missing");
    // The user name runs from after "n=" up to the first comma: "n,,n=user,r=abc" gives the login
    // "user" and the nonce "abc".
    const auto login = DecodeSaslName(std::string_view(first.bare).substr(2, comma - 2));
    if (!login) Malformed("client-first-message: the user name is malformed");
    first.login = *login;
    std::string_view rest = std::string_view(first.bare).substr(comma + 1);
    if (!rest.starts_with("r=")) Malformed("client-first-message: r= is missing");
    rest.remove_prefix(2);
    // The nonce runs up to the next comma or to the end; any attributes after it are not read.
    first.nonce = std::string(rest.substr(0, rest.find(',')));
    if (!IsNonce(first.nonce)) Malformed("client-first-message: the nonce is malformed");
    return first;
}

ClientFinal ParseClientFinal(std::string_view message) {
    ClientFinal final;
    // The proof is taken after the last ",p=", and everything before it is kept for the
    // AuthMessage.
    const std::size_t proofAt = message.rfind(",p=");
    if (proofAt == std::string_view::npos) Malformed("client-final-message: p= is missing");
    final.withoutProof = std::string(message.substr(0, proofAt));
    const auto proof = FromBase64(message.substr(proofAt + 3));
    // A proof must decode to exactly 32 bytes.
    if (!proof || proof->size() != SHA256_DIGEST_LENGTH) Malformed("client-final-message: the proof is malformed");
    final.proof = *proof;
    std::string_view head = final.withoutProof;
    if (!head.starts_with("c=")) Malformed("client-final-message: c= is missing");
    const std::size_t comma = head.find(',');
    if (comma == std::string_view::npos) Malformed("client-final-message: r= is missing");
    // The channel binding is only decoded here, not compared.
    const auto binding = FromBase64(head.substr(2, comma - 2));
    if (!binding) Malformed("client-final-message: c= is not base64");
    final.channelBinding = *binding;
    std::string_view rest = head.substr(comma + 1);
    if (!rest.starts_with("r=")) Malformed("client-final-message: r= is missing");
    rest.remove_prefix(2);
    // Only the nonce's form is checked here.
    final.nonce = std::string(rest.substr(0, rest.find(',')));
    if (!IsNonce(final.nonce)) Malformed("client-final-message: the nonce is malformed");
    return final;
}

}  // namespace tabeliks::service
