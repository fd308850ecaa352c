// The rows of a successful answer as plain values, {"<procedure>":[{...},...]}:
// the database thread only collects them; the JSON text is written by the
// thread that sends the answer.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tabeliks::service {

class AnswerRows {
public:
    static constexpr std::size_t kMostMembers = 8;

    // Member names in the order each row object lists them. Both the
    // procedure and the names must be string literals: only views are kept.
    AnswerRows(std::string_view procedure, std::initializer_list<std::string_view> members);

    // Room for this many rows and text bytes, to fill without regrowing.
    void Reserve(std::size_t rows, std::size_t textBytes);
    // The value of the next member, row after row.
    AnswerRows& Text(std::string_view utf8);
    AnswerRows& Integer(std::int64_t value);

    std::size_t Size() const { return cells_.size() / memberCount_; }
    std::string Json() const;

private:
    struct Cell {
        bool isText;
        std::uint32_t begin;  // of a text in text_
        std::uint32_t length;
        std::int64_t integer;
    };

    std::string_view procedure_;
    std::array<std::string_view, kMostMembers> members_{};
    std::size_t memberCount_ = 0;
    std::string text_;  // every text value, back to back
    std::vector<Cell> cells_;
};

}  // namespace tabeliks::service
