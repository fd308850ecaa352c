// Writing the JSON answers: UTF-8 as it is, quotes, backslashes and control
// characters escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabeliks::service {

void AppendJsonString(std::string& out, std::string_view utf8);

// Builds one object member by member; rows are objects in arrays.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view utf8);
    JsonWriter& Integer(std::int64_t value);
    std::string Take() { return std::move(out_); }

private:
    void Separate();
    std::string out_;
    bool needComma_ = false;
};

}  // namespace tabeliks::service
