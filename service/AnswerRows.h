// The rows of a successful answer as plain values, {"<procedure>":[{...},...]}:
// the database thread only collects them; the JSON text is written by the
// thread that sends the answer.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tabeliks::service {

class AnswerRows {
public:
    static constexpr std::size_t kMostMembers = 8;

    // Member names in the order each row object lists them. Both the
    // procedure and the names must be string literals: only views are kept.
    AnswerRows(std::string_view procedure, std::initializer_list<std::string_view> members);
    AnswerRows(const AnswerRows& other);
    AnswerRows(AnswerRows&& other) noexcept;
    AnswerRows& operator=(AnswerRows other) noexcept;
    ~AnswerRows();

    // Room for this many rows with this many bytes of text, to fill without regrowing.
    void Reserve(std::size_t rows, std::size_t textBytes);
    // The value of the next member, row after row.
    AnswerRows& Text(std::string_view utf8);
    AnswerRows& Integer(std::int64_t value);

    std::size_t Size() const { return cells_ / memberCount_; }
    std::string Json() const;

private:
    std::string_view procedure_;
    std::array<std::string_view, kMostMembers> members_{};
    std::size_t memberCount_ = 0;
    std::size_t cells_ = 0;
    // Each value as a tag byte, then an integer's 8 bytes or a text's 4-byte
    // length and bytes. One buffer, taken from and given back to a pool.
    std::string values_;
};

}  // namespace tabeliks::service
