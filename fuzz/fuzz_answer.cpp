// Any bytes from the service, in any split, read as an answer or fail cleanly.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "Charset.h"
#include "Failure.h"
#include "HttpAnswer.h"

namespace {

// Hands the input out in pieces whose sizes the input's first byte picks.
class BytesConnection final : public tabeliks::Connection {
public:
    BytesConnection(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    void Send(std::string_view) override {}
    std::size_t Receive(char* buffer, std::size_t capacity) override {
        std::size_t n = std::min({capacity, size_ - pos_, piece_});
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return n;
    }
    std::size_t piece_ = 1;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class NoCodePages final : public tabeliks::CodePages {
public:
    std::optional<std::u16string> Decode(unsigned, std::string_view) const override { return std::nullopt; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    BytesConnection connection(data + 1, size - 1);
    connection.piece_ = 1 + data[0] % 64;
    try {
        const tabeliks::HttpAnswer answer = tabeliks::ReadAnswer(connection, 1 << 16);
        tabeliks::DecodeAnswerBody(answer.contentType, answer.body, NoCodePages());
    } catch (const tabeliks::Failure&) {
    }
    return 0;
}
