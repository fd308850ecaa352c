/*
 * Copies engine results into the text-only Rows table and picks an engine from a URL. Query copies
 * every row that ForEachRow hands over into one flat array, and integers are read back from that
 * text only when asked for.
 */
#include "Database.h"

#include <charconv>
#include <utility>

namespace tabeliks::service {

const std::string& Rows::Text(std::size_t row, std::size_t column) const {
    const auto& value = At(row, column);
    if (!value) throw StorageError("the database returned NULL where a value was expected");
    return *value;
}

std::int64_t Rows::Integer(std::size_t row, std::size_t column) const { return StoredInteger(Text(row, column)); }

std::int64_t StoredInteger(std::string_view text) {
    std::int64_t value = 0;
    // from_chars takes a leading minus but no plus, no blanks and no trailing text, so "12 " or
    // "+5" raise StorageError.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        throw StorageError("the database returned '" + std::string(text) + "' where an integer was expected");
    }
    return value;
}

Rows Database::Query(std::string_view sql, const Params& params) {
    Rows rows;
    ForEachRow(sql, params, [&rows](const RowReader& row) {
        rows.columns = row.Columns();
        for (std::size_t c = 0; c < rows.columns; ++c) {
            if (row.IsNull(c)) {
                rows.cells.emplace_back();
            } else {
                rows.cells.emplace_back(row.Text(c));
            }
        }
    });
    return rows;
}

std::unique_ptr<Database> OpenDatabase(const std::string& url) {
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return OpenPostgres(url);
    if (url.starts_with("sqlite:")) return OpenSqlite(url.substr(7));
    // Anything without a known prefix is taken as an SQLite path.
    return OpenSqlite(url);
}

}  // namespace tabeliks::service
