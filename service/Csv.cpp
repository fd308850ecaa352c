/*
 * Turns CSV text into numbered records, and one record back into a CSV line. ReadCsv walks the
 * text with a single index and reads each field in one of two ways: a quoted run, where doubled
 * quotes collapse and line breaks stay inside the field, or a bare run up to a comma or the end of
 * the line. It counts lines as it goes, so records and errors name the line where they begin.
 */
#include "Csv.h"

#include <stdexcept>

namespace tabeliks::service {

std::vector<CsvRecord> ReadCsv(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<CsvRecord> records;
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        CsvRecord record;
        record.line = line;
        for (;;) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                // The line where the quote opened is kept because a quoted field may span several
                // lines, and the error for an unclosed quote must point at its start.
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) throw std::runtime_error(std::to_string(opened) + ": a quote is not closed");
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    field += text[i++];
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    throw std::runtime_error(std::to_string(line) + ": text after a closing quote");
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') field += text[i++];
            }
            record.fields.push_back(std::move(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        // CR LF, a bare LF and a bare CR each end a record; a CR with no LF after it still moves
        // on to the next record.
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
        ++line;
        // An empty line parses as one empty field and is dropped, while a line holding only ","
        // gives two empty fields and is kept.
        const bool blank = record.fields.size() == 1 && record.fields[0].empty();
        if (!blank) records.push_back(std::move(record));
    }
    return records;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        std::string field = fields[i];
        // The apostrophe is added before the quoting test, so "=a,b" is written as "'=a,b" inside
        // quotes.
        if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@')) {
            field.insert(0, "'");
        }
        if (field.find_first_of(",\"\r\n") != std::string::npos) {
            std::string quoted = "\"";
            for (char c : field) {
                if (c == '"') quoted += '"';
                quoted += c;
            }
            quoted += '"';
            field = std::move(quoted);
        }
        out += field;
    }
    out += "\r\n";
    return out;
}

}  // namespace tabeliks::service
