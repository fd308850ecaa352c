// PostgreSQL through libpq: for an organisation whose service hosts share one server.
#include <libpq-fe.h>

#include <string>

#include "Database.h"

namespace tabeliks::service {
namespace {

struct ResultClearer {
    // PQclear frees a result; unique_ptr never calls it on null.
    void operator()(PGresult* r) const { PQclear(r); }
};
using UniqueResult = std::unique_ptr<PGresult, ResultClearer>;

struct ConnectionFinisher {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using UniqueConnection = std::unique_ptr<PGconn, ConnectionFinisher>;

// The journal's SQL marks parameters with "?"; PostgreSQL numbers them.
std::string NumberedParameters(std::string_view sql) {
    // Each "?" is replaced in order: "a = ? AND b = ?" becomes "a = $1 AND b = $2".
    std::string out;
    out.reserve(sql.size() + 8);
    int n = 0;
    for (char c : sql) {
        if (c == '?') {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

std::string OneLine(const char* message) {
    // A null message gives an empty string. Trailing newlines and spaces are cut and inner
    // newlines become spaces, so "ERROR: x\n" becomes "ERROR: x".
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

class PostgresDatabase final : public Database {
public:
    explicit PostgresDatabase(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
        if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
            throw StorageError("cannot connect to PostgreSQL: " + OneLine(PQerrorMessage(conn_.get())));
        }
        // Keeps the server's notices at warning level and above.
        Checked(PQexec(conn_.get(), "SET client_min_messages = warning"), "settings");
    }

    Dialect Kind() const override { return Dialect::Postgres; }

    void ExecuteScript(std::string_view sql) override { Checked(PQexec(conn_.get(), std::string(sql).c_str()), sql); }

    void ForEachRow(std::string_view sql, const Params& params, FunctionRef<void(const RowReader&)> row) override {
        Result result(Run(sql, params));
        const int count = PQntuples(result.result.get());
        // result.at is the row the callback reads through the Result it is handed; it is advanced
        // before each call.
        for (result.at = 0; result.at < count; ++result.at) row(result);
    }

    // PostgreSQL takes the same BEGIN whether or not the transaction will write.
    void Begin(bool) override { Query("BEGIN", {}); }
    void Commit() override { Query("COMMIT", {}); }
    void Rollback() override {
        // ROLLBACK is sent only when the connection reports that it is not idle, which means a
        // transaction is open or the state is unknown.
        if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) Query("ROLLBACK", {});
    }

    void Recover() override {
        // A live connection is left as it is. Prepared statements belong to the server session, so
        // their names are cleared before the reset makes a new one; they are prepared again on
        // next use.
        if (PQstatus(conn_.get()) == CONNECTION_OK) return;
        statements_.clear();
        PQreset(conn_.get());
    }

private:
    // Prepares each distinct SQL text once, under the names q1, q2 and so on, numbered by how many
    // statements are already known.
    const std::string& Prepared(std::string_view sql) {
        auto found = statements_.find(sql);
        if (found != statements_.end()) return found->second;
        std::string name = "q" + std::to_string(statements_.size() + 1);
        Checked(PQprepare(conn_.get(), name.c_str(), NumberedParameters(sql).c_str(), 0, nullptr), sql);
        return statements_.emplace(std::string(sql), std::move(name)).first->second;
    }

    UniqueResult Checked(PGresult* raw, std::string_view what) {
        // The result is owned at once, so it is cleared even when this throws. A null result
        // counts as fatal and takes its message from the connection.
        UniqueResult result(raw);
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
        const std::string message = result ? OneLine(PQresultErrorMessage(result.get()))
                                           : OneLine(PQerrorMessage(conn_.get()));
        // Only the first 80 characters of the SQL go into the message, so a long script does not
        // fill the log.
        throw StorageError("PostgreSQL: " + message + " (" + std::string(what.substr(0, 80)) + ")");
    }

    UniqueResult Run(std::string_view sql, const Params& params) {
        // Without parameters the SQL runs as it stands, with no prepared statement.
        if (params.empty()) return Checked(PQexec(conn_.get(), std::string(sql).c_str()), sql);
        const std::string& name = Prepared(sql);
        // texts keeps the integers' decimal strings alive until PQexecPrepared. A parameter that
        // is neither integer nor text keeps a null pointer, which libpq sends as SQL NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                values[i] = text->c_str();
            }
        }
        return Checked(PQexecPrepared(conn_.get(), name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                      nullptr, 0),
                       sql);
    }

    // The rows of a result, read one at a time; every value comes as text.
    struct Result final : RowReader {
        explicit Result(UniqueResult owned) : result(std::move(owned)) {}
        std::size_t Columns() const override { return static_cast<std::size_t>(PQnfields(result.get())); }
        bool IsNull(std::size_t column) const override { return PQgetisnull(result.get(), at, Index(column)); }
        std::string_view Text(std::size_t column) const override {
            const int c = Index(column);
            // A NULL column throws here, so callers check IsNull first for columns that may be
            // NULL.
            if (PQgetisnull(result.get(), at, c)) {
                throw StorageError("the database returned NULL where a value was expected");
            }
            return {PQgetvalue(result.get(), at, c), static_cast<std::size_t>(PQgetlength(result.get(), at, c))};
        }
        // Integers arrive as text and are parsed by StoredInteger.
        std::int64_t Integer(std::size_t column) const override { return StoredInteger(Text(column)); }
        int Index(std::size_t column) const {
            if (column >= Columns()) throw StorageError("no such column");
            return static_cast<int>(column);
        }
        UniqueResult result;
        int at = 0;  // the row being read
    };

    UniqueConnection conn_;
    StatementMap<std::string> statements_;  // SQL to prepared statement name
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& conninfo) {
    return std::make_unique<PostgresDatabase>(conninfo);
}

}  // namespace tabeliks::service
