// One connection to the journal's database, SQLite or PostgreSQL, behind the
// few operations the journal needs. SQL is written once, with "?" for every
// parameter; values are always bound, never spliced into the text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tabeliks::service {

// A database that failed or could not be reached: the request answers 500.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Dialect { Sqlite, Postgres };

using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;
using Params = std::vector<Value>;

// Every column comes back as text; NULL as an empty optional. Kept in one
// flat array: a list of thirty people is one allocation, not thirty.
struct Rows {
    std::size_t columns = 0;
    std::vector<std::optional<std::string>> cells;
    bool Empty() const { return cells.empty(); }
    std::size_t Size() const { return columns ? cells.size() / columns : 0; }
    const std::optional<std::string>& At(std::size_t row, std::size_t column) const {
        if (column >= columns) throw StorageError("no such column");
        return cells.at(row * columns + column);
    }
    std::vector<std::optional<std::string>> Row(std::size_t row) const {
        return {cells.begin() + static_cast<std::ptrdiff_t>(row * columns),
                cells.begin() + static_cast<std::ptrdiff_t>((row + 1) * columns)};
    }
    // The text of a column that the query guarantees not to be NULL.
    const std::string& Text(std::size_t row, std::size_t column) const;
    std::int64_t Integer(std::size_t row, std::size_t column) const;
};

class Database {
public:
    virtual ~Database() = default;
    virtual Dialect Kind() const = 0;
    // A script of statements without parameters: schema changes only.
    virtual void ExecuteScript(std::string_view sql) = 0;
    virtual Rows Query(std::string_view sql, const Params& params = {}) = 0;

    // `write` takes the write lock at once where the engine has one, so a
    // transaction never fails half-way for want of it.
    virtual void Begin(bool write) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    void Savepoint() { Query("SAVEPOINT request"); }
    void ReleaseSavepoint() { Query("RELEASE SAVEPOINT request"); }
    void RollbackToSavepoint() { Query("ROLLBACK TO SAVEPOINT request"); }
    // After a failure: reconnects when the connection was lost.
    virtual void Recover() {}
    // For a long-running writer: keeps housekeeping (SQLite's WAL checkpoints)
    // out of its commits, on a thread of its own, for as long as it lives.
    virtual void MoveHousekeepingAside() {}
};

// "sqlite:PATH" (or a bare path), "postgresql://..." or "postgres://...";
// a PostgreSQL password belongs in ~/.pgpass or PGPASSFILE, not the URL.
std::unique_ptr<Database> OpenDatabase(const std::string& url);

std::unique_ptr<Database> OpenSqlite(const std::string& path);
std::unique_ptr<Database> OpenPostgres(const std::string& conninfo);

// Runs `work` in one transaction: committed when it returns, rolled back when it throws.
template <class Work>
auto InTransaction(Database& db, bool write, Work&& work) {
    db.Begin(write);
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            db.Commit();
        } else {
            auto result = work();
            db.Commit();
            return result;
        }
    } catch (...) {
        try {
            db.Rollback();
        } catch (const StorageError&) {
            db.Recover();
        }
        throw;
    }
}

}  // namespace tabeliks::service
