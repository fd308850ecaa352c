// Each procedure's answer, read by the client's own exchange and binders.
#include <gtest/gtest.h>

#include "School.h"
#include "Text.h"

namespace tabeliks::service::testing {
namespace {

using tabeliks::testing::Item;

// Each row asks for one teacher's lessons on one date. The list must match exactly and the first
// item must be selected, or nothing at all when there are no lessons.
TEST(Schedule, ListsTheTeachersLessonsOfTheDateInTimeOrder) {
    School school;
    struct Row {
        std::int64_t mid;
        std::string date;
        std::vector<Item> lessons;
        const char* shows;
    };
    // Physics (10:10) is imported before algebra (08:30) but must come after it. Chemistry is on
    // yesterday's weekday, so it shows both yesterday and eight days ago. Boris teaches only on
    // today's weekday, so tomorrow is empty.
    const Row rows[] = {
        {school.anna, Today(),
         {{u"08:30 Алгебра 6Б", static_cast<std::int32_t>(school.algebra)},
          {u"10:10 Физика 5А", static_cast<std::int32_t>(school.physics)}},
         "by start time, not by import order"},
        {school.anna, DaysFromToday(-1), {{u"09:00 Химия 5А", static_cast<std::int32_t>(school.chemistry)}},
         "the weekly timetable gives another day's lessons"},
        {school.anna, DaysFromToday(-8), {{u"09:00 Химия 5А", static_cast<std::int32_t>(school.chemistry)}},
         "the same weekday a week earlier"},
        {school.boris, DaysFromToday(1), {}, "a day without lessons empties the list"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        Screen screen(school.service->Url());
        // A stale item with id 99 shows that `Schedule` replaces the list's contents rather than
        // appending to them.
        screen.lessons.Append(u"old", 99);
        EXPECT_EQ(screen.Schedule(r.date, r.mid), u"");
        EXPECT_EQ(screen.lessons.items, r.lessons);
        // Selection is index 0 for a non-empty list and -1 for an empty one.
        EXPECT_EQ(screen.lessons.selected, r.lessons.empty() ? -1 : 0);
    }
}

// The first list of a lesson and day creates one entry per person of the group (5А has two),
// unticked and sorted. A second list reuses them. Each open adds one `list_request` row recording
// the lesson, the day, the teacher's login, the workstation label and the client's address.
TEST(People, CreatesTheEntriesOnceAndRecordsWhoOpenedTheList) {
    School school;
    Screen first(school.service->Url());
    EXPECT_EQ(first.People(school.physics, Today(), School::kWorkstation, school.anna), u"");
    ASSERT_EQ(first.people.items.size(), 2u);
    EXPECT_EQ(first.people.items[0].text, u"Иванова Анна");
    EXPECT_EQ(first.people.items[1].text, u"Петров Пётр");
    EXPECT_FALSE(first.people.items[0].ticked);
    EXPECT_EQ(school.db.Count("entry"), 2);

    Screen second(school.service->Url());
    // This label is the form that, by the row's message below, a client off the domain sends when
    // it has no workstation name.
    EXPECT_EQ(second.People(school.physics, Today(), u"\" ()\"", school.anna), u"");
    EXPECT_EQ(second.people.items, first.people.items) << "the same entries, not new ones";
    EXPECT_EQ(school.db.Count("entry"), 2);

    // The join turns the request's teacher id into a login, so the expected rows below need no
    // ids.
    const Rows requests = school.db.Query(
        "SELECT r.lesson_id, r.day, t.login, r.workstation, r.address FROM list_request r "
        "JOIN teacher t ON t.id = r.teacher_id ORDER BY r.id");
    ASSERT_EQ(requests.Size(), 2u);
    const std::vector<std::optional<std::string>> expected[] = {
        {std::to_string(school.physics), Today(), "anna", "\"PC-07 (teacher7)\"", "127.0.0.1"},
        {std::to_string(school.physics), Today(), "anna", "\" ()\"", "127.0.0.1"},
    };
    EXPECT_EQ(requests.Row(0), expected[0]);
    EXPECT_EQ(requests.Row(1), expected[1]) << "an empty workstation label as a client off the domain sends it";
}

// The list comes in code point order whatever the database's own collation
// would give: a Russian one sorts Ё with Е and small letters with capitals.
TEST(People, AreListedInCodePointOrder) {
    // A database of its own whose default collation is Russian ICU, imported separately from
    // `School` so it has names that collation would reorder.
    TestDatabase db("ru-RU");
    // The timetable row uses today's weekday, so the lesson is held today and `People` accepts
    // today's date.
    const std::string weekday = std::to_string(WeekdayOf(Today()));
    const std::string files[][2] = {
        {"teachers", "login,name\nvera,Вера Львовна\n"},
        {"groups", "name\n7В\n"},
        {"people", "group,name\n7В,Андреев Антон\n7В,андреева Алла\n7В,Яковлев Ян\n7В,Ёлкина Ольга\n"},
        {"timetable", "teacher,group,weekday,starts,subject\nvera,7В," + weekday + ",09:00,Литература\n"},
    };
    std::vector<std::string> args = {"import"};
    for (const auto& [kind, text] : files) {
        args.push_back(kind);
        args.push_back(WriteScratchFile("order-" + kind + ".csv", text));
    }
    ASSERT_EQ(RunAdmin(db.Url(), args).exitCode, 0);
    const std::int64_t vera = db.Query("SELECT id FROM teacher WHERE login = 'vera'").Integer(0, 0);
    const std::int64_t lesson = db.Query("SELECT id FROM lesson").Integer(0, 0);
    ServiceProcess service(db.Url());
    // Code point order puts Ё (U+0401) before А–Я (U+0410–U+042F) and all capitals before the
    // small а (U+0430). A Russian collation would instead give Андреев, андреева, Ёлкина, Яковлев.
    const std::vector<std::u16string> expected = {u"Ёлкина Ольга", u"Андреев Антон", u"Яковлев Ян", u"андреева Алла"};
    // The first list creates the entries and the second reads existing ones; the order is checked
    // on both paths.
    for (const char* shows : {"the first list, which makes the entries", "a later list"}) {
        SCOPED_TRACE(shows);
        Screen screen(service.Url());
        EXPECT_EQ(screen.People(lesson, Today(), School::kWorkstation, vera), u"");
        std::vector<std::u16string> names;
        for (const auto& item : screen.people.items) names.push_back(item.text);
        EXPECT_EQ(names, expected);
    }
}

// Three marks on Петров Пётр leave his entry ticked in the next list while Иванова Анна stays
// unticked. All three changes are kept in order, each with its address and, through its list
// request, the workstation and login.
TEST(Mark, SetsTheEntryKeepsEveryChangeAndTheNextListShowsIt) {
    School school;
    Screen screen(school.service->Url());
    const auto ids = school.OpenPhysics(screen);
    const std::int32_t petrov = ids.at(u"Петров Пётр");
    for (const bool present : {true, false, true}) {
        EXPECT_EQ(screen.Mark(petrov, present), u"");
    }
    EXPECT_EQ(screen.People(school.physics, Today(), School::kWorkstation, school.anna), u"");
    EXPECT_EQ(screen.people.items, (std::vector<Item>{{u"Иванова Анна", ids.at(u"Иванова Анна"), false},
                                                      {u"Петров Пётр", petrov, true}}));
    // The workstation and login are not columns of `mark`; they are reached through the mark's
    // `list_request_id` and that request's teacher.
    const Rows history = school.db.Query(
        "SELECT m.present, m.address, r.workstation, t.login FROM mark m JOIN list_request r ON r.id = m.list_request_id "
        "JOIN teacher t ON t.id = r.teacher_id WHERE m.entry_id = ? ORDER BY m.id",
        {std::int64_t{petrov}});
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < history.Size(); ++i) {
        seen.push_back(history.Text(i, 0) + " " + history.Text(i, 1) + " " + history.Text(i, 2) + " " + history.Text(i, 3));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1 127.0.0.1 \"PC-07 (teacher7)\" anna",
                                              "0 127.0.0.1 \"PC-07 (teacher7)\" anna",
                                              "1 127.0.0.1 \"PC-07 (teacher7)\" anna"}));
}

// After one mark, an UPDATE and a DELETE on `mark` sent straight to the database, bypassing the
// service, must both throw `StorageError`, and the one row must remain.
TEST(Mark, TheHistoryCannotBeRewritten) {
    School school;
    Screen screen(school.service->Url());
    const auto ids = school.OpenPhysics(screen);
    // `ids.begin()` is the first name in the map's order; any entry would do here.
    EXPECT_EQ(screen.Mark(ids.begin()->second, true), u"");
    const auto db = school.db.Open();
    for (const char* sql : {"UPDATE mark SET present = 0", "DELETE FROM mark"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db->Query(sql), StorageError);
    }
    EXPECT_EQ(school.db.Count("mark"), 1);
}

// Every refusal reaches the teacher as the status line; nothing is written.
TEST(BadInput, IsRefusedWithAReasonAndWritesNothing) {
    School school;
    Screen opener(school.service->Url());
    const auto ids = school.OpenPhysics(opener);
    // Opening yesterday's chemistry list creates entries dated yesterday, used below for the
    // "entry of another day" row.
    EXPECT_EQ(opener.People(school.chemistry, DaysFromToday(-1), School::kWorkstation, school.anna), u"");
    const std::int32_t yesterdays = opener.people.items.at(0).id;
    const std::u16string petrov = DecimalText(ids.at(u"Петров Пётр"));
    const std::u16string anna = DecimalText(school.anna);
    const std::u16string physics = DecimalText(school.physics);
    const std::u16string today = U16(Today());
    // The common head of a `DO_LIST_people` request; rows append PGID, PRDATA and PSAVE_MID as
    // each case needs.
    const std::u16string people = u"|name=DO_LIST_people| |PSAVE_PC=\"PC\"| ";

    struct Row {
        std::u16string request;
        std::u16string statusLine;
        const char* shows;
    };
    // 2147483648 is 2^31, one past the largest 32-bit signed value. 2026-02-30 has the right form
    // but no such day. 257 ASCII letters are 257 bytes against a limit of 256. The last row has an
    // unknown field whose value is a CR LF; it must succeed.
    const Row rows[] = {
        {u"|name=DO_Nothing| |P1=1|", u"HTTP/1.0 400 unknown procedure DO_Nothing", "an unknown procedure"},
        {u"|P1=1|", u"HTTP/1.0 400 the request names no procedure", "no procedure at all"},
        {u"|name=DO_Schedule| |P1=" + today + u"|", u"HTTP/1.0 400 P2 is missing", "a missing parameter"},
        {u"|name=DO_Schedule| |P1=" + today + u"| |P2=17a|", u"HTTP/1.0 400 P2 is not a 32-bit integer",
         "an identifier with a letter"},
        {u"|name=DO_Schedule| |P1=" + today + u"| |P2=2147483648|", u"HTTP/1.0 400 P2 is not a 32-bit integer",
         "an identifier past 32 bits"},
        {u"|name=DO_Schedule| |P1=15.12.2026| |P2=" + anna + u"|",
         u"HTTP/1.0 400 P1 is not a date of the form yyyy-mm-dd", "a date in another format"},
        {u"|name=DO_Schedule| |P1=2026-02-30| |P2=" + anna + u"|",
         u"HTTP/1.0 400 P1 is not a date of the form yyyy-mm-dd", "a day the calendar lacks"},
        {u"|name=DO_Schedule| |P1=" + today + u"| |P2=-5|", u"HTTP/1.0 404 there is no teacher -5",
         "an unknown teacher"},
        {people + u"|PGID=" + physics + u"| |PRDATA=" + today + u"| |PSAVE_MID=" + DecimalText(school.boris) + u"|",
         u"HTTP/1.0 403 lesson " + physics + u" is not teacher " + DecimalText(school.boris) + u"'s",
         "a lesson that is not the named teacher's"},
        {people + u"|PGID=999| |PRDATA=" + today + u"| |PSAVE_MID=" + anna + u"|",
         u"HTTP/1.0 404 there is no lesson 999", "an unknown lesson"},
        {people + u"|PGID=" + physics + u"| |PRDATA=" + U16(DaysFromToday(1)) + u"| |PSAVE_MID=" + anna + u"|",
         u"HTTP/1.0 409 lesson " + physics + u" is not held on " + U16(DaysFromToday(1)),
         "a date on which the lesson is not held"},
        {u"|name=DO_LIST_people| |PGID=" + physics + u"| |PRDATA=" + today + u"| |PSAVE_PC=" +
             std::u16string(257, u'x') + u"| |PSAVE_MID=" + anna + u"|",
         u"HTTP/1.0 400 PSAVE_PC is longer than 256 bytes", "an endless workstation label"},
        {u"|name=u_do_group_visit| |P2=999999| |P1=1|", u"HTTP/1.0 404 there is no entry 999999",
         "an unknown entry"},
        {u"|name=u_do_group_visit| |P2=" + DecimalText(yesterdays) + u"| |P1=1|",
         u"HTTP/1.0 409 entry " + DecimalText(yesterdays) + u" is of " + U16(DaysFromToday(-1)) +
             u", not of today " + today,
         "an entry of another day"},
        {u"|name=u_do_group_visit| |P2=" + petrov + u"| |P1=true|", u"HTTP/1.0 400 P1 is neither 1 nor 0",
         "a flag that is not 1 or 0"},
        {u"|name=u_do_group_visit| |P2=" + petrov + u"| |P1=1| |P1=0|", u"HTTP/1.0 400 the field P1 is given twice",
         "a field given twice"},
        {u"|name=u_do_group_visit| |P2=" + petrov + u"| |P1=1| |\x00e9=\r\n|", u"", "unknown fields are ignored"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        // Counts are taken before each request, so every refused row can be checked for writing
        // nothing, whatever earlier rows did.
        const std::int64_t requests = school.db.Count("list_request");
        const std::int64_t entries = school.db.Count("entry");
        const std::int64_t marks = school.db.Count("mark");
        Screen screen(school.service->Url());
        EXPECT_EQ(screen.Post(r.request, u"", 0, 1), r.statusLine);
        // Only the last row succeeds, and it writes a mark, so the unchanged-count checks apply to
        // refusals only.
        if (r.statusLine.empty()) continue;
        EXPECT_EQ(school.db.Count("list_request"), requests);
        EXPECT_EQ(school.db.Count("entry"), entries);
        EXPECT_EQ(school.db.Count("mark"), marks);
    }
}

// Builds a raw request. `more` carries extra header lines (by default a keep-alive request), and
// `Content-Length` is the body's byte count, for example 3 for "a=1".
std::string Post(const std::string& version, const std::string& path, const std::string& body,
                 const std::string& more = "Connection: keep-alive\r\n",
                 const std::string& type = "application/x-www-form-urlencoded") {
    return "POST " + path + " " + version + "\r\n" + more + "Content-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Builds the exact expected answer in the service's header order: status, Content-Type, any
// `extra` line such as Allow, then the connection line, Content-Length and the body. The order
// matters because answers are compared byte for byte.
std::string Answer(const std::string& statusLine, const std::string& body, const std::string& connection,
                   const std::string& extra = "") {
    return statusLine + "\r\nContent-Type: application/json; charset=utf-8\r\n" + extra + connection +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Each row's raw request must get a byte-exact answer. Afterwards the connection must either be
// closed by the service or answer the same request again, including after error answers.
TEST(Http, AnswersBothVersionsAndOnlyTheOnePath) {
    School school;
    struct Row {
        std::string request;
        std::string answer;
        bool closes;
        const char* shows;
    };
    // Boris has no lesson tomorrow, so a successful answer carries the empty list
    // `{"DO_Schedule":[]}`.
    const std::string schedule = "name=DO_Schedule&P1=" + DaysFromToday(1) + "&P2=" + std::to_string(school.boris);
    const std::string empty = R"({"DO_Schedule":[]})";
    const Row rows[] = {
        {Post("HTTP/1.0", "/answer.php", schedule), Answer("HTTP/1.0 200 OK", empty, "Connection: keep-alive\r\n"),
         false, "HTTP/1.0 asking for keep-alive, as the client does"},
        {Post("HTTP/1.0", "/answer.php", schedule, ""), Answer("HTTP/1.0 200 OK", empty, ""), true,
         "plain HTTP/1.0 is closed after the answer"},
        {Post("HTTP/1.1", "/answer.php", schedule, "Host: x\r\n"), Answer("HTTP/1.1 200 OK", empty, ""), false,
         "HTTP/1.1 stays open"},
        {Post("HTTP/1.1", "/answer.php", schedule, "Host: x\r\nConnection: close\r\n"),
         Answer("HTTP/1.1 200 OK", empty, "Connection: close\r\n"), true, "HTTP/1.1 asking to close"},
        {Post("HTTP/1.0", "/answer.php?x=1", schedule), Answer("HTTP/1.0 200 OK", empty, "Connection: keep-alive\r\n"),
         false, "a query after the path"},
        {Post("HTTP/1.1", "/other.php", schedule, "Host: x\r\n"),
         Answer("HTTP/1.1 404 there is nothing at this path", R"({"error":"there is nothing at this path"})", ""),
         false, "another path"},
        {"GET /answer.php HTTP/1.1\r\nHost: x\r\n\r\n",
         Answer("HTTP/1.1 405 only POST is answered here", R"({"error":"only POST is answered here"})", "",
                "Allow: POST\r\n"),
         false, "another method"},
        {Post("HTTP/1.1", "/answer.php", schedule, "Host: x\r\n", "text/plain"),
         Answer("HTTP/1.1 415 the body must be application/x-www-form-urlencoded",
                R"({"error":"the body must be application/x-www-form-urlencoded"})", ""),
         false, "a body that is not a form"},
        {Post("HTTP/1.1", "/answer.php", "name=DO_Schedule&P1=%ZZ", "Host: x\r\n"),
         Answer("HTTP/1.1 400 the form body has a malformed % escape",
                R"({"error":"the form body has a malformed % escape"})", ""),
         false, "a broken escape"},
        {Post("HTTP/1.1", "/answer.php", "name=%FF", "Host: x\r\n"),
         Answer("HTTP/1.1 400 the form body is not UTF-8", R"({"error":"the form body is not UTF-8"})", ""), false,
         "bytes that are not UTF-8"},
        {Post("HTTP/1.1", "/answer.php", "name=A%0D%0AX-Evil:%201", "Host: x\r\n"),
         Answer("HTTP/1.1 400 unknown procedure A??X-Evil: 1", R"({"error":"unknown procedure A\u000d\u000aX-Evil: 1"})", ""),
         false, "a line break in a reason stays out of the head"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        // A fresh connection for each row keeps one row's closing or leftovers out of the next.
        RawConnection connection(school.service->Port());
        EXPECT_EQ(connection.Exchange(r.request), r.answer);
        // For rows that do not close, repeating the request shows the connection stays usable
        // after the answer, even a 404, 405, 415 or 400.
        if (r.closes) {
            EXPECT_TRUE(connection.ClosedByPeer());
        } else {
            EXPECT_EQ(connection.Exchange(r.request), r.answer) << "a second request on the same connection";
        }
    }
}

}  // namespace
}  // namespace tabeliks::service::testing
