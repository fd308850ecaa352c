// Reading the journal service's HTTP answer off a connection.
#pragma once

#include <cstddef>
#include <string>

#include "Transport.h"

namespace tabeliks {

struct HttpAnswer {
    std::string contentType;  // the field's value as received, empty when absent
    std::string body;         // undecoded bytes
};

// Skips an interim 100 answer; only a 2xx answer returns, any other status
// throws with the status line as received. The body is delimited by chunked
// coding, Content-Length or the peer's close. More than `largestAnswer` bytes
// in all throws.
HttpAnswer ReadAnswer(Connection& connection, std::size_t largestAnswer);

}  // namespace tabeliks
