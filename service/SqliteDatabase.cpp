// The embedded default: one SQLite file in WAL mode, every commit synced.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "Database.h"

namespace tabeliks::service {
namespace {

struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using UniqueStatement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using UniqueConnection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Another process (an import while the service runs) may hold the write lock
// for a moment; wait that long rather than fail the request.
constexpr int kBusyTimeoutMs = 5000;

// Copies the WAL back into the database file now and then, on its own
// connection: otherwise the commit that crosses the WAL's size limit does it,
// and the requests of that batch wait for it.
class Checkpointer {
public:
    explicit Checkpointer(const std::string& path) : thread_([this, path] { Run(path); }) {}
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    void Run(const std::string& path) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        UniqueConnection db(raw);
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
            // PASSIVE never waits for the writer; what it cannot copy now it copies next time.
            if (db) sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(const std::string& path) : path_(path) {
        // Memory statistics take a process-wide lock on every allocation; nothing reads them.
        static const int unused = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); }();
        (void)unused;
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        db_.reset(raw);
        if (rc != SQLITE_OK) {
            throw StorageError("cannot open the SQLite database " + path + ": " +
                               (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
        }
        sqlite3_extended_result_codes(db_.get(), 1);
        Check(sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs), "busy timeout");
        ExecuteScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        const Rows mode = Query("PRAGMA journal_mode", {});
        if (mode.Text(0, 0) != "wal") throw StorageError(path + " cannot use write-ahead logging");
    }

    Dialect Kind() const override { return Dialect::Sqlite; }

    void ExecuteScript(std::string_view sql) override {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_.get(), std::string(sql).c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            throw StorageError("SQLite: " + message);
        }
    }

    void ForEachRow(std::string_view sql, const Params& params, FunctionRef<void(const RowReader&)> row) override {
        Statement statement(Prepared(sql));
        for (std::size_t i = 0; i < params.size(); ++i) Bind(statement.raw, static_cast<int>(i + 1), params[i]);
        for (;;) {
            const int rc = sqlite3_step(statement.raw);
            if (rc == SQLITE_DONE) return;
            if (rc != SQLITE_ROW) Check(rc, sql);
            row(statement);
        }
    }

    void MoveHousekeepingAside() override {
        if (checkpointer_) return;
        ExecuteScript("PRAGMA wal_autocheckpoint=0;");
        checkpointer_ = std::make_unique<Checkpointer>(path_);
    }

    void Begin(bool write) override { Query(write ? "BEGIN IMMEDIATE" : "BEGIN", {}); }
    void Commit() override { Query("COMMIT", {}); }
    void Rollback() override {
        if (!sqlite3_get_autocommit(db_.get())) Query("ROLLBACK", {});
    }

private:
    // A prepared statement in use: its rows are read through it, and it is
    // reset for the next use however the use ends.
    struct Statement final : RowReader {
        explicit Statement(sqlite3_stmt* statement)
            : raw(statement), columns(static_cast<std::size_t>(sqlite3_column_count(statement))) {}
        ~Statement() {
            sqlite3_reset(raw);
            sqlite3_clear_bindings(raw);
        }
        std::size_t Columns() const override { return columns; }
        bool IsNull(std::size_t column) const override {
            return sqlite3_column_type(raw, Index(column)) == SQLITE_NULL;
        }
        std::string_view Text(std::size_t column) const override {
            const int c = Index(column);
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                throw StorageError("the database returned NULL where a value was expected");
            }
            // The text first, then its length: the conversion to text may change the length.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            if (!text) throw StorageError("SQLite: out of memory reading a column");
            return {text, static_cast<std::size_t>(sqlite3_column_bytes(raw, c))};
        }
        std::int64_t Integer(std::size_t column) const override {
            const int c = Index(column);
            if (sqlite3_column_type(raw, c) == SQLITE_INTEGER) return sqlite3_column_int64(raw, c);
            return StoredInteger(Text(column));
        }
        int Index(std::size_t column) const {
            if (column >= columns) throw StorageError("no such column");
            return static_cast<int>(column);
        }
        sqlite3_stmt* raw;
        std::size_t columns;
    };

    sqlite3_stmt* Prepared(std::string_view sql) {
        auto found = statements_.find(sql);
        if (found != statements_.end()) return found->second.get();
        sqlite3_stmt* raw = nullptr;
        Check(sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                 &raw, nullptr),
              sql);
        UniqueStatement owned(raw);
        return statements_.emplace(std::string(sql), std::move(owned)).first->second.get();
    }

    void Bind(sqlite3_stmt* statement, int index, const Value& value) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(value)) {
            rc = sqlite3_bind_null(statement, index);
        } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else {
            const std::string& text = std::get<std::string>(value);
            rc = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        Check(rc, "bind");
    }

    void Check(int rc, std::string_view what) {
        if (rc == SQLITE_OK) return;
        throw StorageError("SQLite: " + std::string(sqlite3_errmsg(db_.get())) + " (" + std::string(what) + ")");
    }

    std::string path_;
    // Declared before the statements: they are finalized first.
    UniqueConnection db_;
    StatementMap<UniqueStatement> statements_;
    std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }

}  // namespace tabeliks::service
