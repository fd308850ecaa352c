// CSV as spreadsheets write it (RFC 4180): the import's input, the report's output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabeliks::service {

struct CsvRecord {
    int line = 0;  // where the record begins, from 1
    std::vector<std::string> fields;
};

// Throws std::runtime_error "LINE: reason" for an unclosed quote or text
// after a closing quote. A UTF-8 byte-order mark at the start is skipped.
std::vector<CsvRecord> ReadCsv(std::string_view text);

// One record, CR LF ended. A field that a spreadsheet would run as a formula
// (=, +, -, @ first) is written with a leading apostrophe.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace tabeliks::service
