// The fields of an application/x-www-form-urlencoded body, as the client posts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabeliks::service {

bool IsValidUtf8(std::string_view bytes);

class FormFields {
public:
    // "+" is a blank, %XX a byte; every name and value must be UTF-8. Throws
    // Refusal 400 for a malformed escape, bad UTF-8 or a field given twice.
    static FormFields Parse(std::string_view body);

    const std::string* Find(std::string_view name) const;
    // Each throws Refusal 400 naming the field when it is missing or malformed.
    const std::string& Required(std::string_view name) const;
    std::int32_t Int32(std::string_view name) const;
    std::string Date(std::string_view name) const;
    bool Flag(std::string_view name) const;  // exactly "1" or "0"

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// Decimal, an optional leading "-", within 32 bits.
std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace tabeliks::service
