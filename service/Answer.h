// What one request gets back, and the refusals that write nothing.
#pragma once

#include <stdexcept>
#include <string>

namespace tabeliks::service {

struct Answer {
    int status = 200;
    std::string reason;  // one line, shown to the teacher in the status line
    std::string body;    // JSON
};

// Bad input: a 4xx answer with a one-line reason; whatever the request wrote
// so far is undone.
class Refusal : public std::runtime_error {
public:
    Refusal(int status, const std::string& reason) : std::runtime_error(reason), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

// {"error":"..."} for the reason of a 4xx or 5xx answer.
Answer ErrorAnswer(int status, const std::string& reason);

}  // namespace tabeliks::service
