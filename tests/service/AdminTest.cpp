// The administrator's commands, run as the program they are.
#include <gtest/gtest.h>

#include <regex>

#include "School.h"

namespace tabeliks::service::testing {
namespace {

// Runs the service binary's administrator commands through RunAdmin against a fresh School or
// TestDatabase, checking exit codes, exact output and what ends up in the tables. The import test
// feeds one bad CSV per row. For each it expects exit code 1, the error prefixed with the file
// path, and an unchanged row count. The other tests cover a spreadsheet-style import run twice,
// the attendance report, passwd refusals, demo seeding, and the handling of schema versions.
TEST(Import, ABadRowNamesFileAndLineAndNothingOfTheFileIsKept) {
    School school;
    struct Row {
        const char* kind;
        const char* table;
        std::string text;
        std::string error;  // after "FILE:"
        const char* shows;
    };
    const Row rows[] = {
        {"people", "person", "group,name\n5А,Новый Ученик\n7В,Кто-то\n",
         "3: the group '7В' is not in the journal; import it first", "an unknown group"},
        {"teachers", "teacher", "login,name\nnew1,\"Смирнова, Ольга\"\nnew2\n", "3: the row has 1 fields, not 2",
         "a short row after a quoted comma"},
        {"teachers", "teacher", "login,name\nnew1,\xD1\xEC\xE8\xF0\xED\xEE\xE2\xE0\n",
         "2: the name is not UTF-8 text (save the file as UTF-8)", "a file saved as windows-1251"},
        {"teachers", "teacher", "login,name\nnew1,\"Смирнова\nnew2,Орлова\n", "2: a quote is not closed",
         "an unclosed quote"},
        {"teachers", "teacher", "name,login\n", "1: the header row must be login,name", "a wrong header"},
        {"teachers", "teacher", "login,name\nnew one,Орлова\n", "2: the login holds a blank, a comma or an equals sign",
         "a login SCRAM cannot carry as typed"},
        {"timetable", "lesson", "teacher,group,weekday,starts,subject\nanna,5А,Mon,07:00,Труд\nanna,5А,8,07:00,Труд\n",
         "3: the weekday '8' is neither 1 (Monday) to 7 (Sunday) nor Mon to Sun", "a weekday past Sunday"},
        {"timetable", "lesson", "teacher,group,weekday,starts,subject\nanna,5А,2,24:00,Труд\n",
         "2: the start time '24:00' is not HH:MM", "an hour past the day"},
        {"timetable", "lesson", "teacher,group,weekday,starts,subject\nzoe,5А,2,07:00,Труд\n",
         "2: the teacher 'zoe' is not in the journal; import it first", "an unknown teacher"},
        {"groups", "study_group", "name\n7В\n \n", "3: the group is empty", "a blank name"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        const std::string path = WriteScratchFile(std::string(r.kind) + "-bad.csv", r.text);
        // The count is taken before the run, so the check afterwards shows the failed import left
        // the table as it was, even for rows that came before the bad line.
        const std::int64_t before = school.db.Count(r.table);
        const Outcome outcome = RunAdmin(school.db.Url(), {"import", r.kind, path});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, "tabeliks-service: " + path + ":" + r.error + "\n");
        EXPECT_EQ(school.db.Count(r.table), before);
    }
}

TEST(Import, TakesSpreadsheetCsvAndCanBeRunAgain) {
    School school;
    // The file starts with a UTF-8 byte-order mark, uses CRLF line ends, has a blank line, and has
    // blanks around both fields of its last row. The importer must still read exactly two rows out
    // of it.
    const std::string path = WriteScratchFile(
        "people-good.csv", "\xEF\xBB\xBFgroup,name\r\n5А,\"Кузнецов, Иван\"\r\n\r\n 6Б , Орлова Вера \r\n");
    // The second run must also report 2 rows, and the query below must still find each name once,
    // so importing the same file again adds no duplicates.
    for (int run = 0; run < 2; ++run) {
        const Outcome outcome = RunAdmin(school.db.Url(), {"import", "people", path});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, path + ": 2 rows imported\n");
    }
    const Rows names = school.db.Query("SELECT name FROM person WHERE name IN (?, ?) ORDER BY name",
                                       {std::string("Кузнецов, Иван"), std::string("Орлова Вера")});
    EXPECT_EQ(names.Size(), 2u) << "once each, trimmed, the byte-order mark and blank line skipped";
}

TEST(Report, ShowsWhoMarkedWhatAndWhen) {
    School school;
    Screen screen(school.service->Url());
    const auto ids = school.OpenPhysics(screen);
    // Marking present and then absent gives two report rows for Петров, one per change. Иванова,
    // never marked, gets a single row with empty time and address.
    EXPECT_EQ(screen.Mark(ids.at(u"Петров Пётр"), true), u"");
    EXPECT_EQ(screen.Mark(ids.at(u"Петров Пётр"), false), u"");
    const Outcome report =
        RunAdmin(school.db.Url(), {"report", "--date", Today(), "--lesson", std::to_string(school.physics)});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    // Timestamps differ on each run, so every ISO time ending in Z is replaced with AT before the
    // exact comparison.
    const std::string stamped = std::regex_replace(report.out, std::regex(R"(\d{4}-\d\d-\d\dT[0-9:.]+Z)"), "AT");
    const std::string head = Today() + "," + std::to_string(school.physics) + ",10:10,Физика,5А,anna,";
    const std::string petrov = head + "Петров Пётр," + std::to_string(ids.at(u"Петров Пётр"));
    // The workstation value contains quotes, so its CSV field is quoted and each inner quote is
    // doubled.
    EXPECT_EQ(stamped,
              "day,lesson,starts,subject,group,teacher,person,entry,present,marked_at,marked_from,workstation,"
              "list_opened_by\r\n" +
                  head + "Иванова Анна," + std::to_string(ids.at(u"Иванова Анна")) +
                  ",0,,,\"\"\"PC-07 (teacher7)\"\"\",anna\r\n" +
                  petrov + ",1,AT,127.0.0.1,\"\"\"PC-07 (teacher7)\"\"\",anna\r\n" +
                  petrov + ",0,AT,127.0.0.1,\"\"\"PC-07 (teacher7)\"\"\",anna\r\n");
}

TEST(Passwd, NeverTakesThePasswordFromTheCommandLine) {
    School school;
    struct Row {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        const char* shows;
    };
    const Row rows[] = {
        {{"passwd", "anna", "hunter2"}, "", 2, "a password as an argument is a usage error"},
        {{"passwd", "zoe", "--iterations", "4096"}, "secret\n", 1, "an unknown login"},
        {{"passwd", "anna", "--iterations", "4096"}, "\n", 1, "an empty password"},
        {{"passwd", "anna", "--iterations", "1000"}, "secret\n", 2, "fewer iterations than RFC 7677 asks"},
    };
    // Each case must fail with its own exit code: 2 for usage errors and 1 for refusals. The count
    // below then shows that none of the cases gave any teacher stored SCRAM keys.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(RunAdmin(school.db.Url(), r.args, r.input).exitCode, r.exitCode);
    }
    EXPECT_EQ(school.db.Count("teacher WHERE scram_stored_key IS NOT NULL"), 0);
}

TEST(Demo, SeedsLessonsTodayWithAClassOfThirty) {
    TestDatabase db;
    // Seeding must succeed both times on the same database.
    for (int run = 0; run < 2; ++run) ASSERT_EQ(RunAdmin(db.Url(), {"demo"}).exitCode, 0);
    ServiceProcess service(db.Url());
    Screen screen(service.Url());
    const std::int64_t ivanova = db.Query("SELECT id FROM teacher WHERE login = 'ivanova'").Integer(0, 0);
    EXPECT_EQ(screen.Schedule(Today(), ivanova), u"");
    // The teacher ivanova has three lessons today, the first at 08:30, and that lesson lists
    // thirty people.
    ASSERT_EQ(screen.lessons.items.size(), 3u);
    EXPECT_EQ(screen.lessons.items[0].text, u"08:30 Математика 5А");
    EXPECT_EQ(screen.People(screen.lessons.items[0].id, Today(), u"\"DEMO (local)\"", ivanova), u"");
    EXPECT_EQ(screen.people.items.size(), 30u);
}

TEST(Schema, IsMigratedOnceAndANewerOneIsRefused) {
    TestDatabase db;
    // Two runs on a fresh database leave exactly one schema_version row, so the migration is
    // applied only once.
    ASSERT_EQ(RunAdmin(db.Url(), {"report"}).exitCode, 0);
    ASSERT_EQ(RunAdmin(db.Url(), {"report"}).exitCode, 0);
    EXPECT_EQ(db.Count("schema_version"), 1);
    // Once a row for version 99 exists, the program refuses the database with exit code 1 and a
    // message naming both versions.
    db.Open()->Query("INSERT INTO schema_version (version, applied) VALUES (99, 'later')");
    const Outcome outcome = RunAdmin(db.Url(), {"report"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "tabeliks-service: the database has schema version 99, newer than this program's 1\n");
}

}  // namespace
}  // namespace tabeliks::service::testing
