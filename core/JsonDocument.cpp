/*
 * Builds the flat node array of a JsonDocument from a SAX parse. JsonTreeBuilder appends one node
 * per value or member name in document order, so a container's children follow it directly and its
 * end index points past its subtree. JsonValue walks that array by index and steps over whole
 * subtrees through end. Strings and numbers are not copied; the nodes hold offsets into the
 * document's own text.
 */
#include "JsonDocument.h"

#include <rapidjson/reader.h>

#include "Text.h"

namespace tabeliks {

struct JsonTreeBuilder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTreeBuilder> {
    using Node = JsonDocument::Node;

    explicit JsonTreeBuilder(JsonDocument& doc) : doc_(doc) {}

    // Parsing in place leaves every string and number inside the document's own text.
    bool Leaf(JsonKind kind, const char* text = nullptr, rapidjson::SizeType length = 0) {
        const auto index = static_cast<std::uint32_t>(doc_.nodes_.size());
        const auto begin = text == nullptr ? 0 : static_cast<std::uint32_t>(text - doc_.text_.data());
        // A leaf's subtree is itself, so its end is the next index.
        doc_.nodes_.push_back(Node{kind, 0, index + 1, begin, length});
        return true;
    }
    bool Open(JsonKind kind) {
        // The container's index is pushed so that Close can fill in its count and end once its
        // last child has been added.
        open_.push_back(static_cast<std::uint32_t>(doc_.nodes_.size()));
        return Leaf(kind);
    }
    bool Close(rapidjson::SizeType count) {
        Node& node = doc_.nodes_[open_.back()];
        open_.pop_back();
        node.count = count;
        // Example: {"a":1,"b":[2,3]} gives the nodes Object, Key a, 1, Key b, Array, 2, 3; the
        // array gets end 7, and so does the object.
        node.end = static_cast<std::uint32_t>(doc_.nodes_.size());
        return true;
    }

    bool Null() { return Leaf(JsonKind::Null); }
    bool Bool(bool b) { return Leaf(b ? JsonKind::True : JsonKind::False); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return Leaf(JsonKind::Number, s, n); }
    bool String(const char* s, rapidjson::SizeType n, bool) { return Leaf(JsonKind::String, s, n); }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return Leaf(JsonKind::Key, s, n); }
    bool StartObject() { return Open(JsonKind::Object); }
    bool EndObject(rapidjson::SizeType members) { return Close(members); }
    bool StartArray() { return Open(JsonKind::Array); }
    bool EndArray(rapidjson::SizeType elements) { return Close(elements); }

    JsonDocument& doc_;
    std::vector<std::uint32_t> open_;
};

std::optional<JsonDocument> JsonDocument::Parse(std::string utf8) {
    // Iterative: a deeply nested answer must not exhaust the stack.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag;
    JsonDocument doc;
    doc.text_ = std::move(utf8);
    const size_t size = doc.text_.size();
    // A size estimate to cut reallocations; the vector still grows as needed.
    doc.nodes_.reserve(size / 8 + 1);
    JsonTreeBuilder builder(doc);
    // The stream ends at the first NUL; one inside the text then shows as an early end.
    rapidjson::InsituStringStream stream(doc.text_.data());
    rapidjson::Reader reader;
    if (reader.Parse<kFlags>(stream, builder).IsError()) return std::nullopt;

    size_t pos = stream.Tell();
    // Trailing blanks, tabs, CR and LF are passed over only after an object root; any other byte
    // left over rejects the text.
    if (doc.nodes_.front().kind == JsonKind::Object) {
        const std::string_view text = doc.text_;
        while (pos < size && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
    }
    if (pos != size) return std::nullopt;
    return doc;
}

JsonKind JsonValue::Kind() const { return doc_->nodes_[index_].kind; }

std::string_view JsonValue::Text() const {
    const JsonDocument::Node& node = doc_->nodes_[index_];
    return std::string_view(doc_->text_).substr(node.textBegin, node.textLength);
}

std::size_t JsonValue::Count() const { return doc_->nodes_[index_].count; }

JsonValue JsonValue::NextSibling() const { return {doc_, doc_->nodes_[index_].end}; }

JsonValue JsonValue::FirstChild() const { return {doc_, index_ + 1}; }

std::optional<JsonValue> JsonValue::MemberAt(std::size_t position) const {
    if (Kind() != JsonKind::Object || position >= Count()) return std::nullopt;
    JsonValue key = FirstChild();
    // Each step goes from a name to its value, then over the value's subtree to the next name; in
    // the example above, MemberAt(1) goes from node 1 through node 2 to name 3 and returns node 4.
    for (std::size_t i = 0; i < position; ++i) key = key.NextNode().NextSibling();
    return key.NextNode();
}

std::optional<JsonValue> JsonValue::FirstMember(std::u16string_view name) const {
    if (Kind() != JsonKind::Object) return std::nullopt;
    JsonValue key = FirstChild();
    for (std::size_t i = 0; i < Count(); ++i, key = key.NextNode().NextSibling()) {
        // Names are compared after decoding to UTF-16, and the first match is returned, so a later
        // duplicate is never found.
        if (FromUtf8(key.Text()) == name) return key.NextNode();
    }
    return std::nullopt;
}

}  // namespace tabeliks
