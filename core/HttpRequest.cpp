/*
 * Parses the service address, builds the endpoint URL and writes the raw bytes of the form post.
 * ParseUrl gives the Url that PostRequestBytes turns into the request line and Host field. A host
 * containing ':' is taken as an IPv6 literal and put in brackets wherever it is written back.
 */
#include "HttpRequest.h"

#include "Failure.h"
#include "Text.h"

namespace tabeliks {
namespace {

[[noreturn]] void BadUrl(std::string_view url) {
    throw Failure(u"The journal service address \"" + FromLatin1(url) + u"\" is not an http:// URL");
}

bool IsIpv6Literal(std::string_view host) { return host.find(':') != std::string_view::npos; }

}  // namespace

Url ParseUrl(std::string_view url) {
    constexpr std::string_view kScheme = "http://";
    if (url.size() < kScheme.size() || !EqualsIgnoringAsciiCase(url.substr(0, kScheme.size()), kScheme)) {
        BadUrl(url);
    }
    std::string_view rest = url.substr(kScheme.size());
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    const size_t pathStart = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, pathStart);
    Url result;
    result.pathAndQuery = pathStart == std::string_view::npos ? "/" : std::string(rest.substr(pathStart));
    if (result.pathAndQuery.front() == '?') result.pathAndQuery.insert(0, "/");

    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) BadUrl(url);
        result.host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') BadUrl(url);
            portText = after.substr(1);
        }
    } else {
        // The last ':' splits host and port; with no ':' at all, rfind gives npos and the whole
        // authority is the host.
        const size_t colon = authority.rfind(':');
        result.host = authority.substr(0, colon);
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (result.host.empty()) BadUrl(url);
    if (!portText.empty()) {
        unsigned long port = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') BadUrl(url);
            port = port * 10 + static_cast<unsigned long>(c - '0');
            // Checked after each digit, so a long digit string cannot overflow.
            if (port > 65535) BadUrl(url);
        }
        if (port == 0) BadUrl(url);
        result.port = static_cast<std::uint16_t>(port);
    }
    return result;
}

std::string JournalEndpoint(std::string_view host, std::uint16_t port) {
    std::string h(host);
    if (IsIpv6Literal(h)) h = "[" + h + "]";
    return "http://" + h + ":" + std::to_string(port) + "/answer.php";
}

std::string PostRequestBytes(const Url& url, std::string_view body) {
    std::string host = IsIpv6Literal(url.host) ? "[" + url.host + "]" : url.host;
    // The Host field names the port only when it is not 80.
    if (url.port != 80) host += ":" + std::to_string(url.port);
    std::string out;
    out.reserve(300 + body.size());
    out += "POST " + url.pathAndQuery + " HTTP/1.0\r\n";
    out += "Connection: keep-alive\r\n";
    out += "Content-Type: application/x-www-form-urlencoded\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Host: " + host + "\r\n";
    out += "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n";
    // ReadAnswer undoes no content coding, so the request asks for an uncoded body.
    out += "Accept-Encoding: identity\r\n";
    out += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    out += "\r\n";
    out += body;
    return out;
}

}  // namespace tabeliks
