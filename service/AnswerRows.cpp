/*
 * Stores answer rows as a compact tagged byte buffer and turns them into JSON on demand. Text and
 * Integer each append one tagged cell, row after row. Json walks the buffer in the same order,
 * using the cell index modulo the member count to pick each key and to open a new object. The
 * buffer is taken from a process-wide BufferPool in the constructor and given back in the
 * destructor.
 */
#include "AnswerRows.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Json.h"

namespace tabeliks::service {
namespace {

constexpr char kTextTag = 'T';
constexpr char kIntegerTag = 'I';

// Value buffers go round: the database thread fills one, the HTTP thread
// writes it out and gives it back. Neither thread frees what the other
// allocated (glibc then locks the other thread's arena), and a busy service
// allocates none.
class BufferPool {
public:
    // Hands out a kept buffer or, when none is kept, a new empty string.
    std::string Take() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return {};
        std::string buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }

    void Give(std::string&& buffer) {
        // Buffers within the default capacity own no allocation, and buffers over 64 KiB are
        // dropped so the pool holds no large memory. At most 256 are kept, and clear keeps their
        // capacity.
        if (buffer.capacity() <= std::string().capacity() || buffer.capacity() > kLargestKept) return;
        buffer.clear();
        std::lock_guard lock(mutex_);
        if (free_.size() < kMostKept) free_.push_back(std::move(buffer));
    }

private:
    static constexpr std::size_t kMostKept = 256;
    static constexpr std::size_t kLargestKept = 64 * 1024;
    std::mutex mutex_;
    std::vector<std::string> free_;
};

BufferPool& Pool() {
    static BufferPool pool;
    return pool;
}

}  // namespace

AnswerRows::AnswerRows(std::string_view procedure, std::initializer_list<std::string_view> members)
    : procedure_(procedure), memberCount_(members.size()), values_(Pool().Take()) {
    if (memberCount_ == 0 || memberCount_ > kMostMembers) throw std::logic_error("an answer row needs 1 to 8 members");
    std::copy(members.begin(), members.end(), members_.begin());
}

AnswerRows::AnswerRows(const AnswerRows& other) = default;

// The moved-from object is left with no cells, so its Json and Size see an empty answer.
AnswerRows::AnswerRows(AnswerRows&& other) noexcept
    : procedure_(other.procedure_),
      members_(other.members_),
      memberCount_(other.memberCount_),
      cells_(std::exchange(other.cells_, 0)),
      values_(std::move(other.values_)) {}

// other arrives by copy or move and swaps buffers with this object. This object's old buffer goes
// back to the pool when other is destroyed.
AnswerRows& AnswerRows::operator=(AnswerRows other) noexcept {
    procedure_ = other.procedure_;
    members_ = other.members_;
    memberCount_ = other.memberCount_;
    std::swap(cells_, other.cells_);
    values_.swap(other.values_);
    return *this;
}

AnswerRows::~AnswerRows() { Pool().Give(std::move(values_)); }

void AnswerRows::Reserve(std::size_t rows, std::size_t textBytes) {
    // 9 bytes per cell covers an integer's tag and 8 bytes, or a text's 5-byte head. 10 rows of 3
    // members with 100 text bytes reserve 370 more.
    values_.reserve(values_.size() + rows * memberCount_ * 9 + textBytes);
}

AnswerRows& AnswerRows::Text(std::string_view utf8) {
    if (utf8.size() > UINT32_MAX) throw std::length_error("an answer value of more than 4 GiB");
    const auto length = static_cast<std::uint32_t>(utf8.size());
    char head[1 + sizeof length] = {kTextTag};
    // Length and integer values are copied in the machine's own byte order, and Json reads them
    // back the same way.
    std::memcpy(head + 1, &length, sizeof length);
    values_.append(head, sizeof head).append(utf8);
    ++cells_;
    return *this;
}

AnswerRows& AnswerRows::Integer(std::int64_t value) {
    char cell[1 + sizeof value] = {kIntegerTag};
    std::memcpy(cell + 1, &value, sizeof value);
    values_.append(cell, sizeof cell);
    ++cells_;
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
    out.reserve(32 + values_.size() + cells_ * 12);
    out += '{';
    AppendJsonString(out, procedure_);
    out += ":[";
    const char* at = values_.data();
    for (std::size_t i = 0; i < cells_; ++i) {
        // With 2 members, cells 0 and 1 form the first object, and cell 2 opens the next with
        // "},{".
        const std::size_t member = i % memberCount_;
        if (member == 0) {
            out += i == 0 ? "{" : "},{";
        } else {
            out += ',';
        }
        out += keys[member];
        if (*at++ == kTextTag) {
            std::uint32_t length = 0;
            std::memcpy(&length, at, sizeof length);
            at += sizeof length;
            AppendJsonString(out, std::string_view(at, length));
            at += length;
        } else {
            std::int64_t value = 0;
            std::memcpy(&value, at, sizeof value);
            at += sizeof value;
            char digits[24];
            // 24 chars hold any int64, which needs at most 20 with the sign.
            char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            out.append(digits, static_cast<std::size_t>(end - digits));
        }
    }
    // No cells gives {"procedure":[]} with no object to close.
    out += cells_ == 0 ? "]}" : "}]}";
    return out;
}

}  // namespace tabeliks::service
