#include "Database.h"

#include <charconv>

namespace tabeliks::service {

const std::string& Rows::Text(std::size_t row, std::size_t column) const {
    const auto& value = At(row, column);
    if (!value) throw StorageError("the database returned NULL where a value was expected");
    return *value;
}

std::int64_t Rows::Integer(std::size_t row, std::size_t column) const {
    const std::string& text = Text(row, column);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        throw StorageError("the database returned '" + text + "' where an integer was expected");
    }
    return value;
}

std::unique_ptr<Database> OpenDatabase(const std::string& url) {
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return OpenPostgres(url);
    if (url.starts_with("sqlite:")) return OpenSqlite(url.substr(7));
    return OpenSqlite(url);
}

}  // namespace tabeliks::service
