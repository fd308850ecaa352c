// A parsed JSON answer: a flat, read-only tree that keeps every number as written
// and every member in answer order, duplicates included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabeliks {

enum class JsonKind : std::uint8_t { Null, False, True, Number, String, Array, Object, Key };

class JsonDocument;

// A node of a JsonDocument; valid while the document lives.
class JsonValue {
public:
    JsonKind Kind() const;
    // UTF-8: a string's decoded characters, a number's text as written, a member's name.
    std::string_view Text() const;
    // Elements of an array, members of an object.
    std::size_t Count() const;

    // The element or member value that follows this one inside its container.
    JsonValue NextSibling() const;
    // The first element of an array; the first member's name (a Key) of an object,
    // whose value is NextNode().
    JsonValue FirstChild() const;
    JsonValue NextNode() const { return {doc_, index_ + 1}; }

    // The member at a 0-based position in answer order; empty past the last one.
    std::optional<JsonValue> MemberAt(std::size_t position) const;
    // The first member with exactly this name.
    std::optional<JsonValue> FirstMember(std::u16string_view name) const;

private:
    friend class JsonDocument;
    JsonValue(const JsonDocument* doc, std::uint32_t index) : doc_(doc), index_(index) {}
    const JsonDocument* doc_;
    std::uint32_t index_;
};

class JsonDocument {
public:
    // Empty when the text is not JSON: a syntax error, or anything after the
    // value other than blanks, tabs, CR and LF after an object.
    static std::optional<JsonDocument> Parse(std::string utf8);

    JsonValue Root() const { return {this, 0}; }

private:
    friend class JsonValue;
    friend struct JsonTreeBuilder;
    struct Node {
        JsonKind kind;
        std::uint32_t count;      // elements or members
        std::uint32_t end;        // index past the node's subtree
        std::uint32_t textBegin;  // into text_
        std::uint32_t textLength;
    };
    std::vector<Node> nodes_;
    std::string text_;  // the answer, its strings decoded in place
};

}  // namespace tabeliks
