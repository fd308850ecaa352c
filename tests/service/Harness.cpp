/*
 * Provides the service tests with their fixtures: a scratch directory for the run, throwaway
 * databases, the service binary run either as a one-shot admin command or as a listening server,
 * and clients that talk to it. TestDatabase makes a SQLite file by default, or a fresh PostgreSQL
 * database when TABELIKS_TEST_PG is set, which it drops afterwards. RunAdmin and ServiceProcess
 * fork and exec TABELIKS_SERVICE_BINARY, and the server's first stdout line gives the port it
 * chose. Screen posts client requests through PostAndBind into two bound controls, while
 * RawConnection sends raw HTTP and splits the replies by Content-Length.
 */
#include "Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Clock.h"
#include "Failure.h"
#include "Text.h"

namespace tabeliks::service::testing {
namespace {

struct Scratch {
    std::string path;
    // mkdtemp replaces XXXXXX with a unique suffix and creates the directory. The destructor
    // removes the directory with all its contents and ignores errors.
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabeliks-service-test.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pointers point into words, so words must outlive the returned vector. The trailing null ends
// the list as execv requires.
std::vector<char*> Argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

// Shared by TestDatabase and RunAdmin, so database names and admin file names differ within one
// process.
std::atomic<int> counter{0};

}  // namespace

// Created on first use and removed when the program exits.
const std::string& ScratchDir() {
    static Scratch scratch;
    return scratch.path;
}

std::string WriteScratchFile(const std::string& name, const std::string& text) {
    const std::string path = ScratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TestDatabase::TestDatabase(const std::string& icuLocale) {
    const int n = ++counter;
    const char* server = std::getenv("TABELIKS_TEST_PG");
    // An unset or empty TABELIKS_TEST_PG means SQLite, with files journal1.db, journal2.db and so
    // on in the scratch directory.
    if (!server || !*server) {
        url_ = "sqlite:" + ScratchDir() + "/journal" + std::to_string(n) + ".db";
        return;
    }
    const std::string base = server;
    const std::size_t slash = base.rfind('/');
    // The process id and counter keep names apart between test processes that share one server,
    // giving names like journal_4711_3. The database URL is the server URL with its last path
    // segment replaced by that name.
    dropName_ = "journal_" + std::to_string(getpid()) + "_" + std::to_string(n);
    OpenPostgres(base)->ExecuteScript(
        "CREATE DATABASE " + dropName_ +
        (icuLocale.empty() ? "" : " TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE '" + icuLocale + "'"));
    url_ = base.substr(0, slash + 1) + dropName_;
}

TestDatabase::~TestDatabase() {
    if (dropName_.empty()) return;
    // Errors are swallowed so that the destructor does not throw.
    try {
        OpenPostgres(std::getenv("TABELIKS_TEST_PG"))->ExecuteScript("DROP DATABASE " + dropName_ + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
}

Rows TestDatabase::Query(const std::string& sql, const Params& params) const { return Open()->Query(sql, params); }

std::int64_t TestDatabase::Count(const std::string& table) const {
    return Query("SELECT count(*) FROM " + table).Integer(0, 0);
}

Outcome RunAdmin(const std::string& dbUrl, const std::vector<std::string>& args, const std::string& input) {
    // Standard input, output and error go through files under this base name, so the child needs
    // no pipes. Output and error are read back once the child has ended.
    const std::string base = ScratchDir() + "/admin" + std::to_string(++counter);
    const std::string in = WriteScratchFile("admin" + std::to_string(counter) + ".in", input);
    std::vector<std::string> words = {TABELIKS_SERVICE_BINARY, "--db", dbUrl};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        const int stdinFd = open(in.c_str(), O_RDONLY);
        const int outFd = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(stdinFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execv(words[0].c_str(), Argv(words).data());
        // Reached only if execv fails, in which case 127 becomes the exit code.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit by signal is reported as -1.
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(base + ".out"), ReadFile(base + ".err")};
}

ServiceProcess::ServiceProcess(const std::string& dbUrl) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    // Port 0 lets the service choose a free port, which it reports on its first stdout line.
    std::vector<std::string> words = {TABELIKS_SERVICE_BINARY, "--db", dbUrl, "serve", "--listen", "127.0.0.1:0"};
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv(words[0].c_str(), Argv(words).data());
        _exit(127);
    }
    close(pipeFds[1]);
    output_ = pipeFds[0];
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reads until a newline arrives or 20 seconds pass. End of file or a read error stops early
    // and keeps whatever was read.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{output_, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t colon = line.rfind(':');
    const std::size_t slash = line.find("/answer.php");
    if (colon == std::string::npos || slash == std::string::npos) {
        Kill();
        throw std::runtime_error("the service did not start: '" + line + "'");
    }
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1, slash - colon - 1)));
}

// Sends SIGTERM and then waits for the child so it does not linger. After Kill, pid_ is -1 and
// this step is skipped.
ServiceProcess::~ServiceProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (output_ >= 0) close(output_);
}

void ServiceProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::u16string ServiceProcess::Url() const { return U16("http://127.0.0.1:" + std::to_string(port_) + "/answer.php"); }

Screen::Screen(std::u16string serviceUrl) : url(std::move(serviceUrl)) {
    // Binds the names the requests use to the two controls: lessons receives the schedule and
    // people receives the class list.
    form.components = {{u"ComboBox1", {kComboListTag, &lessons}}, {u"CheckListBox1", {kCheckListTag, &people}}};
}

// Returns the Failure message, or an empty string on success, so a test can compare the result
// with an empty string.
std::u16string Screen::Post(std::u16string_view request, std::u16string_view control, int textColumn, int idColumn) {
    try {
        PostAndBind(peers, request, control, textColumn, idColumn, u"Form1", url);
    } catch (const Failure& f) {
        return f.Message();
    }
    return {};
}

std::u16string Screen::Schedule(const std::string& date, std::int64_t mid) {
    // Columns 2 and 3 of the answer become each item's text and id.
    return Post(u"|name=DO_Schedule| |P1=" + U16(date) + u"| |P2=" + DecimalText(mid) + u"|", u"ComboBox1", 2, 3);
}

std::u16string Screen::People(std::int64_t lesson, const std::string& date, const std::u16string& workstation,
                              std::int64_t mid) {
    return Post(u"|name=DO_LIST_people| |PGID=" + DecimalText(lesson) + u"| |PRDATA=" + U16(date) + u"| |PSAVE_PC=" +
                    workstation + u"| |PSAVE_MID=" + DecimalText(mid) + u"|",
                u"CheckListBox1", 0, 1);
}

std::u16string Screen::Mark(std::int64_t entry, bool present) {
    return Post(u"|name=u_do_group_visit| |P2=" + DecimalText(entry) + u"| |P1=" + (present ? u"1" : u"0") + u"|", u"",
                0, 1);
}

RawConnection::RawConnection(std::uint16_t port) {
    ExchangeLimits limits;
    limits.readTimeout = std::chrono::milliseconds(5000);
    connection_ = transport_.Connect("127.0.0.1", port, limits);
}

std::string RawConnection::Exchange(const std::string& request) {
    connection_->Send(request);
    char buffer[4096];
    // Returns one answer per call. Once the header end is buffered and the body given by
    // Content-Length is complete, that much is cut off and any following bytes stay for the next
    // call. Without the header field the length is 0, and the offset 16 skips the field name, its
    // colon and the blank.
    for (;;) {
        const std::size_t headEnd = pending_.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            std::size_t length = 0;
            const std::size_t field = pending_.find("Content-Length: ");
            if (field != std::string::npos && field < headEnd) length = std::stoul(pending_.substr(field + 16));
            if (pending_.size() >= headEnd + 4 + length) {
                std::string answer = pending_.substr(0, headEnd + 4 + length);
                pending_.erase(0, answer.size());
                return answer;
            }
        }
        const std::size_t n = connection_->Receive(buffer, sizeof buffer);
        // When the peer closes, whatever is buffered is returned, which may be an incomplete
        // answer.
        if (n == 0) {
            std::string answer = std::move(pending_);
            pending_.clear();
            return answer;
        }
        pending_.append(buffer, n);
    }
}

// Returns true only when a read gets zero bytes; a Failure, such as the read timeout, counts as
// not closed.
bool RawConnection::ClosedByPeer() {
    char buffer[64];
    try {
        return connection_->Receive(buffer, sizeof buffer) == 0;
    } catch (const Failure&) {
        return false;
    }
}

std::string Today() { return TodayText(); }

std::string DaysFromToday(int days) {
    // Adds days to today's date through sys_days, so month and year ends roll over: 2 days after a
    // 31st gives the 2nd of the next month.
    const auto today = std::chrono::sys_days{*ParseDate(TodayText())};
    return DateText(std::chrono::year_month_day{today + std::chrono::days(days)});
}

int WeekdayOf(const std::string& date) { return IsoWeekday(*ParseDate(date)); }

std::u16string U16(const std::string& utf8) { return FromUtf8(utf8); }

}  // namespace tabeliks::service::testing
