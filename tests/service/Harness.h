// What the service tests stand on: a fresh database (a SQLite file, or a
// database of its own on the test PostgreSQL), the real service program
// started on 127.0.0.1, its admin commands, and the client's screen lists.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Database.h"
#include "PostAndBind.h"
#include "SocketTransport.h"
#include "support/FakeList.h"

namespace tabeliks::service::testing {

// A folder of this test run, removed at its end.
const std::string& ScratchDir();
std::string WriteScratchFile(const std::string& name, const std::string& text);

class TestDatabase {
public:
    // On PostgreSQL, `icuLocale` names the new database's default collation
    // (ICU, say "ru-RU"); otherwise it has the test server's C.UTF-8.
    explicit TestDatabase(const std::string& icuLocale = "");
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& Url() const { return url_; }
    bool IsPostgres() const { return !dropName_.empty(); }
    std::unique_ptr<Database> Open() const { return OpenDatabase(url_); }
    Rows Query(const std::string& sql, const Params& params = {}) const;
    std::int64_t Count(const std::string& table) const;

private:
    std::string url_;
    std::string dropName_;
};

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// tabeliks-service --db URL ARGS..., with `input` on its standard input.
Outcome RunAdmin(const std::string& dbUrl, const std::vector<std::string>& args, const std::string& input = "");

class ServiceProcess {
public:
    explicit ServiceProcess(const std::string& dbUrl);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    std::uint16_t Port() const { return port_; }
    std::u16string Url() const;
    void Kill();  // SIGKILL: no chance to finish anything

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::uint16_t port_ = 0;
};

// The client's two lists on its form, and its real exchange over TCP.
struct Screen {
    explicit Screen(std::u16string url);

    // The failure's message as the teacher would read it, empty on success.
    std::u16string Post(std::u16string_view request, std::u16string_view control, int textColumn, int idColumn);
    std::u16string Schedule(const std::string& date, std::int64_t mid);
    std::u16string People(std::int64_t lesson, const std::string& date, const std::u16string& workstation,
                          std::int64_t mid);
    std::u16string Mark(std::int64_t entry, bool present);

    tabeliks::testing::FakeList lessons;
    tabeliks::testing::FakeList people;
    tabeliks::testing::FakeForm form;
    SocketTransport transport;
    tabeliks::testing::Cp1251Only codePages;
    ExchangePeers peers{transport, form, codePages, {}, u'.'};
    std::u16string url;
};

// Raw HTTP on one connection: each request's whole answer as received.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port);
    std::string Exchange(const std::string& request);
    // True when the service closes the connection after its answer.
    bool ClosedByPeer();

private:
    SocketTransport transport_;
    std::unique_ptr<Connection> connection_;
    std::string pending_;
};

std::string Today();
std::string DaysFromToday(int days);
int WeekdayOf(const std::string& date);  // 1 Monday ... 7 Sunday
std::u16string U16(const std::string& utf8);

}  // namespace tabeliks::service::testing
