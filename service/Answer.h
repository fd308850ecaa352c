// What one request gets back, and the refusals that write nothing.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "AnswerRows.h"

namespace tabeliks::service {

struct Answer {
    int status = 200;
    std::string reason;  // one line, shown to the teacher in the status line
    std::string body;    // JSON, or empty while `rows` are still to be written
    std::optional<AnswerRows> rows;

    // The JSON text, written out of the rows when there are rows.
    std::string TakeBody() { return rows ? rows->Json() : std::move(body); }
};

// A procedure's rows as a 200 answer.
inline Answer RowsAnswer(AnswerRows rows) { return Answer{200, "OK", {}, std::move(rows)}; }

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
