// The one exception type: it carries the sentence the user will read.
#pragma once

#include <exception>
#include <string>

namespace tabeliks {

class Failure : public std::exception {
public:
    // `message` is shown to the user as it stands (the error box adds the full stop);
    // `detail` is for the log only (an OS error code and its text).
    explicit Failure(std::u16string message, std::string detail = {})
        : message_(std::move(message)), detail_(std::move(detail)) {}

    const std::u16string& Message() const { return message_; }
    const std::string& Detail() const { return detail_; }
    const char* what() const noexcept override { return "tabeliks::Failure"; }

private:
    std::u16string message_;
    std::string detail_;
};

}  // namespace tabeliks
