// tabeliks-service: the journal service and its administrator's commands.
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "Admin.h"
#include "Clock.h"
#include "Database.h"
#include "FormFields.h"
#include "HttpFront.h"
#include "JournalWorker.h"
#include "Schema.h"
#include "Scram.h"

namespace tabeliks::service {
namespace {

// The usage text that main prints after the message of every UsageError. Its options are the same
// set that Run accepts in kKnown.
const char kUsage[] = R"(usage: tabeliks-service [--db URL] COMMAND [ARGS]
  serve [--listen ADDRESS:PORT] [--threads N]
                      answer POST /answer.php (default 127.0.0.1:8080)
  import KIND FILE [KIND FILE ...]
                      CSV files, each in one transaction; KIND and its header row:
                        teachers   login,name
                        groups     name
                        people     group,name
                        timetable  teacher,group,weekday,starts,subject
  passwd LOGIN [--iterations N]
                      set a teacher's sign-in password, read from the terminal
                      or standard input
  report --date YYYY-MM-DD [--lesson ID]
                      attendance as CSV, with who marked what and when
  demo                a small demo school with lessons today

--db URL: sqlite:PATH (default sqlite:journal.db in the current folder, or
$TABELIKS_DB) or postgresql://USER@HOST:PORT/DATABASE; keep a PostgreSQL
password in ~/.pgpass or PGPASSFILE, not in the URL.
)";

// Separates mistakes on the command line from failures at run time. main answers a UsageError with
// exit status 2 plus the usage text, and any other std::exception with status 1 and the message
// alone.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// positional keeps the words in the order given, command first. options is keyed by the name
// without its leading dashes, and a repeated option keeps its last value because map assignment
// overwrites.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;

    // Returns fallback only when the option is absent. An option given with an empty value returns
    // the empty string, not the fallback.
    std::string Option(const std::string& name, const std::string& fallback = {}) const {
        const auto found = options.find(name);
        return found == options.end() ? fallback : found->second;
    }
};

// Each word starting with "--" takes the next word as its value, even when that word also starts
// with "--", so "--db --listen" sets db to "--listen". Options may come before or after the
// command: "import --db sqlite:a.db teachers t.csv" yields positional {import, teachers, t.csv}
// and options {db: sqlite:a.db}.
Arguments Parse(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with("--")) {
            // An option at the very end with no value is a usage error rather than being silently
            // dropped.
            if (i + 1 >= argc) throw UsageError(word + " needs a value");
            args.options[word.substr(2)] = argv[++i];
        } else {
            args.positional.push_back(word);
        }
    }
    return args;
}

// Precedence is --db, then TABELIKS_DB, then sqlite:journal.db. Migrate runs on every open, so
// each command works on the current schema before touching data.
std::unique_ptr<Database> Open(const Arguments& args) {
    const char* fromEnvironment = std::getenv("TABELIKS_DB");
    auto db = OpenDatabase(args.Option("db", fromEnvironment ? fromEnvironment : "sqlite:journal.db"));
    Migrate(*db);
    return db;
}

// An empty optional from ParseInt32 becomes a UsageError that names the offending argument, for
// example "the port must be a number".
int Number(const std::string& text, const char* what) {
    const auto value = ParseInt32(text);
    if (!value) throw UsageError(std::string(what) + " must be a number");
    return *value;
}

// The split is at the last colon, so IPv6 addresses keep their inner colons. "[::1]:8080" gives
// the address "[::1]" and the port 8080.
int Serve(const Arguments& args) {
    ListenOptions listen;
    const std::string at = args.Option("listen", "127.0.0.1:8080");
    const std::size_t colon = at.rfind(':');
    if (colon == std::string::npos) throw UsageError("--listen takes ADDRESS:PORT");
    listen.address = at.substr(0, colon);
    // Outer brackets are removed, so "[::1]" becomes "::1". An address of two characters or fewer
    // is kept as it is.
    if (listen.address.size() > 2 && listen.address.front() == '[') listen.address = listen.address.substr(1, listen.address.size() - 2);
    const int port = Number(at.substr(colon + 1), "the port");
    // Port 0 passes this check. The banner below prints front.Port() rather than this number.
    if (port < 0 || port > 65535) throw UsageError("the port must be 0 to 65535");
    listen.port = static_cast<std::uint16_t>(port);
    // --threads is not range-checked here. When it is absent, 0 is passed on.
    listen.threads = Number(args.Option("threads", "0"), "--threads");
    // The worker takes ownership of the database returned by Open, and the front is given the
    // worker by reference.
    auto worker = std::make_unique<JournalWorker>(Open(args));
    HttpFront front(*worker, listen);
    std::cout << "listening on http://" << at.substr(0, colon) << ":" << front.Port() << "/answer.php" << std::endl;
    // Blocks until a signal arrives. Only after it returns is the worker destroyed.
    front.RunUntilSignalled();
    // Answers still queued are dropped with their connections; what was committed stays.
    worker.reset();
    return 0;
}

int Import(const Arguments& args) {
    // positional[0] is "import", so a valid count is odd and at least 3. "import teachers t.csv
    // groups g.csv" has 5.
    if (args.positional.size() < 3 || args.positional.size() % 2 != 1) throw UsageError("import takes KIND FILE pairs");
    auto db = Open(args);
    // Pairs are handled in the order given. An unknown KIND is detected only when its pair is
    // reached, so the pairs before it have already been passed to ImportFile.
    for (std::size_t i = 1; i < args.positional.size(); i += 2) {
        const auto kind = ImportKindNamed(args.positional[i]);
        if (!kind) throw UsageError("unknown import kind " + args.positional[i]);
        const int rows = ImportFile(*db, *kind, args.positional[i + 1]);
        std::cout << args.positional[i + 1] << ": " << rows << " rows imported" << std::endl;
    }
    return 0;
}

// Never from the command line, where other users and the shell history see it.
std::string ReadPassword() {
    // When standard input is not a terminal, one line is read with no confirmation. A trailing CR
    // is removed so that a password piped from a CRLF file does not end in it, and end of input
    // with no line throws.
    if (!isatty(STDIN_FILENO)) {
        std::string line;
        if (!std::getline(std::cin, line)) throw std::runtime_error("no password on standard input");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    // On a terminal, echo is switched off and the password is asked for twice. The prompts go to
    // stderr, so stdout carries only the result line.
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::string first, second;
    // TCSAFLUSH discards any input typed ahead before the prompt, so earlier keystrokes are not
    // taken as part of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::cerr << "new password: " << std::flush;
    std::getline(std::cin, first);
    std::cerr << "\nthe same again: " << std::flush;
    std::getline(std::cin, second);
    std::cerr << std::endl;
    // Echo is restored before the comparison, so the terminal is back to normal whether or not the
    // two entries match.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    const bool same = first == second;
    // The second copy is wiped as soon as it has been compared. The first is returned, and the
    // caller wipes it after hashing.
    OPENSSL_cleanse(second.data(), second.size());
    if (!same) throw std::runtime_error("the two passwords differ; nothing changed");
    return first;
}

// The login count and --iterations are checked before the database is opened and before any
// prompt, so a bad option never asks for a password.
int Passwd(const Arguments& args) {
    if (args.positional.size() != 2) throw UsageError("passwd takes one LOGIN");
    const int iterations = Number(args.Option("iterations", std::to_string(kDefaultIterations)), "--iterations");
    // Any count below kLeastIterations is refused.
    if (iterations < kLeastIterations) throw UsageError("--iterations must be at least 4096");
    auto db = Open(args);
    std::string password = ReadPassword();
    // Empty and non-UTF-8 passwords are refused before hashing, so no verifier is written for
    // them.
    if (password.empty()) throw std::runtime_error("the password is empty; nothing changed");
    if (!IsValidUtf8(password)) throw std::runtime_error("the password is not UTF-8 text; nothing changed");
    const ScramVerifier verifier = MakeVerifier(password, iterations);
    // The plaintext is wiped once the verifier exists, before the database write, so only the
    // verifier is stored.
    OPENSSL_cleanse(password.data(), password.size());
    SetVerifier(*db, args.positional[1], verifier);
    std::cout << "the password of " << args.positional[1] << " is set" << std::endl;
    return 0;
}

// The date defaults to TodayText(). ParseDate only validates it, and the text as typed is what
// WriteReport receives.
int Report(const Arguments& args) {
    const std::string day = args.Option("date", TodayText());
    if (!ParseDate(day)) throw UsageError("--date must be YYYY-MM-DD");
    std::optional<std::int32_t> lesson;
    // lesson stays empty unless --lesson was given, which leaves WriteReport without a lesson
    // filter.
    if (args.options.count("lesson")) lesson = Number(args.Option("lesson"), "--lesson");
    auto db = Open(args);
    WriteReport(*db, day, lesson, std::cout);
    return 0;
}

int Run(int argc, char** argv) {
    const Arguments args = Parse(argc, argv);
    // Unknown options are rejected before any command runs, so a misspelling such as --thread
    // fails instead of being ignored.
    for (const auto& [name, value] : args.options) {
        static const char* const kKnown[] = {"db", "listen", "threads", "iterations", "date", "lesson"};
        if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown)) {
            throw UsageError("unknown option --" + name);
        }
    }
    // With no positional word, command is empty and the result is the "no command" usage error.
    const std::string command = args.positional.empty() ? "" : args.positional[0];
    if (command == "serve") return Serve(args);
    if (command == "import") return Import(args);
    if (command == "passwd") return Passwd(args);
    if (command == "report") return Report(args);
    if (command == "demo") {
        auto db = Open(args);
        SeedDemo(*db, std::cout);
        return 0;
    }
    throw UsageError(command.empty() ? "no command" : "unknown command " + command);
}

}  // namespace
}  // namespace tabeliks::service

// The exit status is whatever the command returns, 2 for a UsageError, or 1 for any other
// std::exception.
int main(int argc, char** argv) {
    try {
        return tabeliks::service::Run(argc, argv);
    } catch (const tabeliks::service::UsageError& e) {
        std::cerr << "tabeliks-service: " << e.what() << "\n\n" << tabeliks::service::kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tabeliks-service: " << e.what() << std::endl;
        return 1;
    }
}
