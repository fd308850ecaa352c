/*
 * Checks the exact bytes of the form POST that is sent to the journal service, and how endpoint
 * URLs are parsed and built. PostRequestBytes writes a fixed header block in a fixed order and
 * then the body. ParseUrl accepts only plain http URLs and splits them into host, port and path
 * with query. JournalEndpoint is its inverse for the answer.php endpoint.
 */
#include <gtest/gtest.h>

#include "Failure.h"
#include "HttpRequest.h"

namespace tabeliks {
namespace {

TEST(RequestBytes, AreTheFixedFormPost) {
    const Url url{"journal.tarno", 8080, "/answer.php"};
    // The request line says HTTP/1.0 and still asks for keep-alive. Content-Length is the body's
    // byte count, 36 here, and a blank line separates the headers from the body.
    EXPECT_EQ(PostRequestBytes(url, "name=DO_Schedule&P1=2016-09-30&P2=17"),
              "POST /answer.php HTTP/1.0\r\n"
              "Connection: keep-alive\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: 36\r\n"
              "Host: journal.tarno:8080\r\n"
              "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
              "Accept-Encoding: identity\r\n"
              "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
              "\r\n"
              "name=DO_Schedule&P1=2016-09-30&P2=17");
}

TEST(RequestBytes, HostCarriesThePortUnless80) {
    const auto hostLine = [](const Url& url) {
        const std::string bytes = PostRequestBytes(url, "");
        const size_t at = bytes.find("Host: ");
        // Cuts from "Host: " up to, but not including, the CRLF that ends that header.
        return bytes.substr(at, bytes.find("\r\n", at) - at);
    };
    EXPECT_EQ(hostLine({"journal", 80, "/answer.php"}), "Host: journal");
    EXPECT_EQ(hostLine({"journal", 8080, "/answer.php"}), "Host: journal:8080");
    // An IPv6 host must be bracketed in the Host header, or its colons would read as a port.
    EXPECT_EQ(hostLine({"::1", 81, "/answer.php"}), "Host: [::1]:81");
    // The 32 bytes are the 31-byte request line with its CRLF plus the first letter of the next
    // header. This shows that the query is sent unchanged and the line ends there.
    EXPECT_EQ(PostRequestBytes({"h", 80, "/answer.php?x=1"}, "").substr(0, 32), "POST /answer.php?x=1 HTTP/1.0\r\nC");
    EXPECT_NE(PostRequestBytes({"h", 80, "/a"}, "").find("Content-Length: 0\r\n"), std::string::npos);
}

TEST(Url, ReadsHostPortAndPath) {
    struct Row {
        const char* text;
        Url url;
        const char* shows;
    };
    // The scheme is matched without regard to case, and the port defaults to 80. A bare query gets
    // '/' as its path, and a fragment is dropped.
    const Row rows[] = {
        {"http://localhost:8080/answer.php", {"localhost", 8080, "/answer.php"}, "the usual endpoint"},
        {"http://journal/answer.php", {"journal", 80, "/answer.php"}, "the default port"},
        {"HTTP://journal:81/answer.php?a=b", {"journal", 81, "/answer.php?a=b"}, "scheme case and a query"},
        {"http://journal:81?a=b", {"journal", 81, "/?a=b"}, "a query without a path"},
        {"http://[::1]:8080/answer.php", {"::1", 8080, "/answer.php"}, "an IPv6 literal"},
        {"http://journal/answer.php#top", {"journal", 80, "/answer.php"}, "a fragment is never sent"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        const Url url = ParseUrl(r.text);
        EXPECT_EQ(url.host, r.url.host);
        EXPECT_EQ(url.port, r.url.port);
        EXPECT_EQ(url.pathAndQuery, r.url.pathAndQuery);
    }
    // Rejected: https, a missing scheme, an empty host, port 0, ports over 65535, a non-digit port
    // and an unclosed IPv6 bracket.
    for (const char* bad : {"https://journal/answer.php", "journal:80/answer.php", "http://:80/", "http://j:0/",
                            "http://j:65536/", "http://j:8o/", "http://[::1/"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseUrl(bad), Failure);
    }
    EXPECT_EQ(JournalEndpoint("localhost", 8080), "http://localhost:8080/answer.php");
    EXPECT_EQ(JournalEndpoint("::1", 8080), "http://[::1]:8080/answer.php");
}

}  // namespace
}  // namespace tabeliks
