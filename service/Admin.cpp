/*
 * Carries out the administrator's offline commands against the journal database: CSV import of
 * teachers, groups, people and timetable, storing a teacher's SCRAM verifier, the attendance
 * report, and demo data. An import reads the whole file, parses it as CSV and checks the header
 * row against ImportHeader. It then validates and writes each row through ImportRow inside one
 * InTransaction call. Field checks throw RowError, which ImportFile turns into a runtime_error
 * naming the file and line. Groups must be imported before people, and teachers and groups before
 * the timetable, because those rows look up ids through IdOf.
 */
#include "Admin.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Clock.h"
#include "Csv.h"
#include "FormFields.h"

namespace tabeliks::service {
namespace {

// The limit on a name's length in bytes after trimming, not in characters. Name's message spells
// out the same 200.
constexpr std::size_t kLongestName = 200;

// A fault in one row's content. Only this type gets the file and line prefixed by ImportFile;
// other exceptions pass unchanged.
struct RowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Strips spaces and tabs from the ends only: "  ab\t" gives begin 2, last 3, so "ab". An all-blank
// field gives an empty string.
std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// A name as the journal shows it: UTF-8, one line, not empty, not endless.
std::string Name(const std::string& field, const char* what) {
    std::string text = Trimmed(field);
    if (text.empty()) throw RowError(std::string(what) + " is empty");
    if (!IsValidUtf8(text)) throw RowError(std::string(what) + " is not UTF-8 text (save the file as UTF-8)");
    if (text.size() > kLongestName) throw RowError(std::string(what) + " is longer than 200 bytes");
    // Bytes from 0x80 up pass, as parts of the UTF-8 already checked. A tab inside the text is
    // refused, since only the ends were trimmed.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) throw RowError(std::string(what) + " holds a control character");
    }
    return text;
}

// A teacher login: a valid name that also holds no byte up to space, no comma and no equals sign.
std::string Login(const std::string& field) {
    std::string login = Name(field, "the login");
    for (unsigned char c : login) {
        if (c <= ' ' || c == ',' || c == '=') throw RowError("the login holds a blank, a comma or an equals sign");
    }
    return login;
}

// Takes "1" to "7" or a three-letter English abbreviation in any case. "Tue" matches index 1 and
// gives 2, the Monday-is-1 numbering IsoWeekday uses.
int Weekday(const std::string& field) {
    static const char* const kNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    const std::string text = Trimmed(field);
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '7') return text[0] - '0';
    for (int i = 0; i < 7; ++i) {
        // The size check comes first, so std::equal never reads past the three letters of
        // kNames[i]. Only the field's letters are lowered.
        if (text.size() == 3 && std::equal(text.begin(), text.end(), kNames[i],
                                           [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
            return i + 1;
        }
    }
    throw RowError("the weekday '" + text + "' is neither 1 (Monday) to 7 (Sunday) nor Mon to Sun");
}

// Takes exactly two digits, a colon and two digits, so "8:30" is refused. The text is stored as
// given, so zero-padded times sort in clock order for the report's ORDER BY l.starts.
std::string StartTime(const std::string& field) {
    const std::string text = Trimmed(field);
    const bool shaped = text.size() == 5 && text[2] == ':' && std::isdigit(static_cast<unsigned char>(text[0])) &&
                        std::isdigit(static_cast<unsigned char>(text[1])) &&
                        std::isdigit(static_cast<unsigned char>(text[3])) && std::isdigit(static_cast<unsigned char>(text[4]));
    // stoi cannot fail here, since all four positions are known digits. Hours above 23 or minutes
    // above 59, such as "24:00", are refused.
    if (!shaped || std::stoi(text.substr(0, 2)) > 23 || std::stoi(text.substr(3, 2)) > 59) {
        throw RowError("the start time '" + text + "' is not HH:MM");
    }
    return text;
}

// Returns the first column of the first row sql yields for key, or throws a RowError telling the
// user to import that kind first.
std::int64_t IdOf(Database& db, const char* sql, const std::string& key, const std::string& what) {
    const Rows found = db.Query(sql, {key});
    if (found.Empty()) throw RowError(what + " '" + key + "' is not in the journal; import it first");
    return found.Integer(0, 0);
}

// The caller has checked that f has as many fields as the header, so the fixed indices stay in
// range.
void ImportRow(Database& db, ImportKind kind, const std::vector<std::string>& f) {
    switch (kind) {
    case ImportKind::Teachers:
        // Re-importing a login replaces the teacher's name and keeps the id.
        db.Query("INSERT INTO teacher (login, name) VALUES (?, ?) ON CONFLICT (login) DO UPDATE SET name = excluded.name",
                 {Login(f[0]), Name(f[1], "the name")});
        return;
    case ImportKind::Groups:
        // A duplicate group name is skipped, not an error.
        db.Query("INSERT INTO study_group (name) VALUES (?) ON CONFLICT (name) DO NOTHING", {Name(f[0], "the group")});
        return;
    case ImportKind::People: {
        const std::int64_t group = IdOf(db, "SELECT id FROM study_group WHERE name = ?", Name(f[0], "the group"), "the group");
        // A person is unique within a group, so the same name twice in one group is kept once.
        db.Query("INSERT INTO person (group_id, name) VALUES (?, ?) ON CONFLICT (group_id, name) DO NOTHING",
                 {group, Name(f[1], "the name")});
        return;
    }
    case ImportKind::Timetable: {
        const std::int64_t teacher = IdOf(db, "SELECT id FROM teacher WHERE login = ?", Login(f[0]), "the teacher");
        const std::int64_t group = IdOf(db, "SELECT id FROM study_group WHERE name = ?", Name(f[1], "the group"), "the group");
        // A lesson slot is one teacher at a weekday and start time. Re-importing that slot moves
        // it to the new group and subject.
        db.Query("INSERT INTO lesson (teacher_id, group_id, weekday, starts, subject) VALUES (?, ?, ?, ?, ?) "
                 "ON CONFLICT (teacher_id, weekday, starts) DO UPDATE SET group_id = excluded.group_id, "
                 "subject = excluded.subject",
                 {teacher, group, std::int64_t{Weekday(f[2])}, StartTime(f[3]), Name(f[4], "the subject")});
        return;
    }
    }
}

// Binary mode keeps the bytes as they are, with no line-ending translation on Windows.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<ImportKind> ImportKindNamed(std::string_view name) {
    if (name == "teachers") return ImportKind::Teachers;
    if (name == "groups") return ImportKind::Groups;
    if (name == "people") return ImportKind::People;
    if (name == "timetable") return ImportKind::Timetable;
    return std::nullopt;
}

const char* ImportHeader(ImportKind kind) {
    switch (kind) {
    case ImportKind::Teachers: return "login,name";
    case ImportKind::Groups: return "name";
    case ImportKind::People: return "group,name";
    case ImportKind::Timetable: return "teacher,group,weekday,starts,subject";
    }
    return "";
}

int ImportFile(Database& db, ImportKind kind, const std::string& path) {
    std::vector<CsvRecord> records;
    try {
        records = ReadCsv(ReadWholeFile(path));
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        // CSV errors get "path:" in front unless their text already starts with the path.
        throw std::runtime_error(what.starts_with(path) ? what : path + ":" + what);
    }
    const std::string header = ImportHeader(kind);
    if (records.empty()) throw std::runtime_error(path + ":1: the header row " + header + " is missing");
    std::string found;
    // Header fields are trimmed and joined with commas before comparing, so " login , name "
    // matches "login,name". Case and column order must match exactly.
    for (const std::string& f : records[0].fields) found += (found.empty() ? "" : ",") + Trimmed(f);
    if (found != header) {
        throw std::runtime_error(path + ":" + std::to_string(records[0].line) + ": the header row must be " + header);
    }
    // Every data row must have exactly the header's number of fields.
    const std::size_t columns = records[0].fields.size();
    return InTransaction(db, true, [&] {
        for (std::size_t r = 1; r < records.size(); ++r) {
            const CsvRecord& record = records[r];
            try {
                if (record.fields.size() != columns) {
                    throw RowError("the row has " + std::to_string(record.fields.size()) + " fields, not " +
                                   std::to_string(columns));
                }
                ImportRow(db, kind, record.fields);
            } catch (const RowError& e) {
                // Only RowError gets the FILE:LINE prefix. Database exceptions leave the lambda
                // unchanged.
                throw std::runtime_error(path + ":" + std::to_string(record.line) + ": " + e.what());
            }
        }
        // Counts data rows read, including those a DO NOTHING conflict skipped. A header-only file
        // gives 0.
        return static_cast<int>(records.size() - 1);
    });
}

void SetVerifier(Database& db, const std::string& login, const ScramVerifier& v) {
    InTransaction(db, true, [&] {
        // RETURNING id yields a row only when the login matched, which is how a missing teacher is
        // detected.
        const Rows changed = db.Query(
            "UPDATE teacher SET scram_salt = ?, scram_iterations = ?, scram_stored_key = ?, scram_server_key = ? "
            "WHERE login = ? RETURNING id",
            {Base64(v.salt), std::int64_t{v.iterations}, Base64(v.storedKey), Base64(v.serverKey), login});
        if (changed.Empty()) throw std::runtime_error("no teacher has the login " + login);
    });
}

void WriteReport(Database& db, const std::string& day, std::optional<std::int32_t> lesson, std::ostream& out) {
    // Runs the query inside InTransaction with false, unlike the writing commands, and writes CSV
    // only after it. Without a lesson the flag parameter is 0 and the lesson test is skipped;
    // lesson 12 passes 1 and 12.
    const Rows rows = InTransaction(db, false, [&] {
        // The LEFT JOIN keeps entries without a mark, with null mark columns and present taken
        // from the entry. A marked row names the mark's list request, an unmarked one the entry's.
        return db.Query(
            "SELECT e.day, l.id, l.starts, l.subject, g.name, t.login, p.name, e.id, "
            "       coalesce(m.present, e.present), m.at, m.address, r.workstation, rt.login "
            "FROM entry e "
            "JOIN lesson l ON l.id = e.lesson_id "
            "JOIN study_group g ON g.id = l.group_id "
            "JOIN teacher t ON t.id = l.teacher_id "
            "JOIN person p ON p.id = e.person_id "
            "LEFT JOIN mark m ON m.entry_id = e.id "
            "JOIN list_request r ON r.id = coalesce(m.list_request_id, e.list_request_id) "
            "JOIN teacher rt ON rt.id = r.teacher_id "
            "WHERE e.day = ? AND (? = 0 OR l.id = ?) "
            "ORDER BY l.starts, l.id, p.name, e.id, m.id",
            {day, std::int64_t{lesson ? 1 : 0}, std::int64_t{lesson.value_or(0)}});
    });
    // Thirteen column names, one per selected column in the same order.
    out << CsvLine({"day", "lesson", "starts", "subject", "group", "teacher", "person", "entry", "present",
                    "marked_at", "marked_from", "workstation", "list_opened_by"});
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        std::vector<std::string> fields;
        // Null columns, such as the mark time of an unmarked entry, become empty fields.
        for (const auto& value : rows.Row(r)) fields.push_back(value.value_or(""));
        out << CsvLine(fields);
    }
}

void SeedDemo(Database& db, std::ostream& out) {
    static const char* const kSurnames[] = {"Алексеев", "Белов", "Васильев", "Голубев", "Давыдов", "Егоров",
                                            "Жуков", "Зайцев", "Ильин", "Карпов", "Лебедев", "Морозов",
                                            "Никитин", "Орлов", "Павлов"};
    static const char* const kGirls[] = {"Анна", "Вера", "Дарья", "Елена", "Зоя"};
    static const char* const kBoys[] = {"Борис", "Глеб", "Иван", "Кирилл", "Олег"};
    // TodayText always gives the YYYY-MM-DD shape ParseDate accepts, so the optional holds a
    // value.
    const auto today = *ParseDate(TodayText());
    // Lessons get today's ISO weekday, so the demo has lessons today.
    const std::int64_t weekday = IsoWeekday(today);
    InTransaction(db, true, [&] {
        // DO NOTHING on every insert lets the seed run again without errors or duplicates.
        db.Query("INSERT INTO teacher (login, name) VALUES (?, ?) ON CONFLICT (login) DO NOTHING",
                 {std::string("ivanova"), std::string("Иванова Мария Петровна")});
        db.Query("INSERT INTO teacher (login, name) VALUES (?, ?) ON CONFLICT (login) DO NOTHING",
                 {std::string("petrov"), std::string("Петров Сергей Иванович")});
        for (const char* group : {"5А", "6Б"}) {
            db.Query("INSERT INTO study_group (name) VALUES (?) ON CONFLICT (name) DO NOTHING", {std::string(group)});
        }
        // Builds a name from a surname, a feminine "а" for girls, and a first name. Indices wrap
        // at 15 surnames and 5 first names.
        const auto addPerson = [&](const std::string& group, int surname, bool girl, int first) {
            const std::string name = std::string(kSurnames[surname % 15]) + (girl ? "а " : " ") +
                                     (girl ? kGirls[first % 5] : kBoys[first % 5]);
            // The insert finds the group by name itself, so no id is fetched first.
            db.Query("INSERT INTO person (group_id, name) SELECT id, ? FROM study_group WHERE name = ? "
                     "ON CONFLICT (group_id, name) DO NOTHING",
                     {name, group});
        };
        // 5А gets 30 people, the first 15 girls. Each surname appears once among girls and once
        // among boys, so no two names clash.
        for (int i = 0; i < 30; ++i) addPerson("5А", i, i < 15, i);
        // 6Б gets 12 people on surnames 3 to 14, alternating girl and boy, with first names
        // shifted by 2.
        for (int i = 0; i < 12; ++i) addPerson("6Б", i + 3, i % 2 == 0, i + 2);
        struct DemoLesson {
            const char* teacher;
            const char* group;
            const char* starts;
            const char* subject;
        };
        const DemoLesson lessons[] = {{"ivanova", "5А", "08:30", "Математика"},
                                      {"ivanova", "6Б", "10:10", "Геометрия"},
                                      {"ivanova", "5А", "12:00", "Информатика"},
                                      {"petrov", "6Б", "09:20", "История"}};
        for (const DemoLesson& l : lessons) {
            // The cross join filtered by login and group name gives one row per lesson. A run on
            // another weekday adds a further set of lessons rather than moving these.
            db.Query("INSERT INTO lesson (teacher_id, group_id, weekday, starts, subject) "
                     "SELECT t.id, g.id, ?, ?, ? FROM teacher t, study_group g WHERE t.login = ? AND g.name = ? "
                     "ON CONFLICT (teacher_id, weekday, starts) DO NOTHING",
                     {weekday, std::string(l.starts), std::string(l.subject), std::string(l.teacher),
                      std::string(l.group)});
        }
    });
    // Read after the transaction and only for the two demo logins, for the summary printed below.
    const Rows teachers = db.Query("SELECT id, login, name FROM teacher WHERE login IN ('ivanova', 'petrov') ORDER BY id");
    out << "demo school ready for " << DateText(today) << ":\n";
    for (std::size_t i = 0; i < teachers.Size(); ++i) {
        out << "  teacher " << teachers.Text(i, 0) << " (login " << teachers.Text(i, 1) << "): " << teachers.Text(i, 2)
            << "\n";
    }
    out << "set a sign-in password with: tabeliks-service passwd ivanova\n";
}

}  // namespace tabeliks::service
