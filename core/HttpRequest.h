// The HTTP/1.0 form post that carries every request to the journal service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabeliks {

struct Url {
    std::string host;          // without brackets for an IPv6 literal
    std::uint16_t port = 80;
    std::string pathAndQuery;  // "/answer.php", a query kept as given
};

// "http://host[:port][/path[?query]]"; throws on any other scheme or a bad port.
Url ParseUrl(std::string_view url);

// The endpoint the client posts to.
std::string JournalEndpoint(std::string_view host, std::uint16_t port);

// Request line, the header fields in their fixed order, empty line, body.
std::string PostRequestBytes(const Url& url, std::string_view body);

}  // namespace tabeliks
