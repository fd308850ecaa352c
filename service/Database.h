// One connection to the journal's database, SQLite or PostgreSQL, behind the
// few operations the journal needs. SQL is written once, with "?" for every
// parameter; values are always bound, never spliced into the text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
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

// One row of a result while it is read, straight from the engine's buffers:
// valid only during the call that hands it over.
class RowReader {
public:
    virtual std::size_t Columns() const = 0;
    virtual bool IsNull(std::size_t column) const = 0;
    // These two throw StorageError for NULL, and Integer for what is not one.
    virtual std::string_view Text(std::size_t column) const = 0;
    virtual std::int64_t Integer(std::size_t column) const = 0;

protected:
    ~RowReader() = default;
};

// A callable borrowed for the length of one call: nothing copied or allocated.
template <class Signature>
class FunctionRef;
template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef(F&& f)
        : object_(const_cast<void*>(static_cast<const void*>(&f))),
          call_([](void* object, Args... args) -> Result {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}
    Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    Result (*call_)(void*, Args...);
};

// A column's text as an integer; StorageError when it is not one.
std::int64_t StoredInteger(std::string_view text);

class Database {
public:
    virtual ~Database() = default;
    virtual Dialect Kind() const = 0;
    // A script of statements without parameters: schema changes only.
    virtual void ExecuteScript(std::string_view sql) = 0;
    // Hands each row to `row` as the engine produces it; keeps none. `row` may
    // run other statements, but not this one.
    virtual void ForEachRow(std::string_view sql, const Params& params, FunctionRef<void(const RowReader&)> row) = 0;
    // Every row, kept.
    Rows Query(std::string_view sql, const Params& params = {});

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

// An engine's prepared statements by their SQL, found without copying the text.
struct SqlHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view sql) const { return std::hash<std::string_view>{}(sql); }
};
template <class Prepared>
using StatementMap = std::unordered_map<std::string, Prepared, SqlHash, std::equal_to<>>;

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
