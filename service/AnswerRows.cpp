#include "AnswerRows.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "Json.h"

namespace tabeliks::service {

AnswerRows::AnswerRows(std::string_view procedure, std::initializer_list<std::string_view> members)
    : procedure_(procedure), memberCount_(members.size()) {
    if (memberCount_ == 0 || memberCount_ > kMostMembers) throw std::logic_error("an answer row needs 1 to 8 members");
    std::copy(members.begin(), members.end(), members_.begin());
}

void AnswerRows::Reserve(std::size_t rows, std::size_t textBytes) {
    cells_.reserve(rows * memberCount_);
    text_.reserve(textBytes);
}

AnswerRows& AnswerRows::Text(std::string_view utf8) {
    if (text_.size() + utf8.size() > UINT32_MAX) throw std::length_error("an answer of more than 4 GiB");
    cells_.push_back({true, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(utf8.size()), 0});
    text_.append(utf8);
    return *this;
}

AnswerRows& AnswerRows::Integer(std::int64_t value) {
    cells_.push_back({false, 0, 0, value});
    return *this;
}

std::string AnswerRows::Json() const {
    // Each member's `"name":` once; short enough to need no allocation.
    std::array<std::string, kMostMembers> keys;
    for (std::size_t m = 0; m < memberCount_; ++m) {
        AppendJsonString(keys[m], members_[m]);
        keys[m] += ':';
    }
    std::string out;
    out.reserve(32 + text_.size() + cells_.size() * 16);
    out += '{';
    AppendJsonString(out, procedure_);
    out += ":[";
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const std::size_t member = i % memberCount_;
        if (member == 0) out += i == 0 ? "{" : "},{";
        else out += ',';
        out += keys[member];
        const Cell& cell = cells_[i];
        if (cell.isText) {
            AppendJsonString(out, std::string_view(text_).substr(cell.begin, cell.length));
        } else {
            char digits[24];
            char* end = std::to_chars(digits, digits + sizeof digits, cell.integer).ptr;
            out.append(digits, static_cast<std::size_t>(end - digits));
        }
    }
    out += cells_.empty() ? "]}" : "}]}";
    return out;
}

}  // namespace tabeliks::service
