// The smallest school that shows every rule: two teachers, two groups, three
// people, lessons today, yesterday and for another teacher; imported through
// the admin command and served by the real service.
#pragma once

#include <gtest/gtest.h>

#include "Harness.h"

namespace tabeliks::service::testing {

// `db` is built before the constructor body runs, so the import has a fresh database. The service
// is started only after the import succeeds. `service` is declared after `db`, so it is destroyed
// first and the service stops before its database is removed.
struct School {
    School() {
        // Weekdays come from today's date, so physics, algebra and history are held today and
        // chemistry on yesterday's weekday. 5А has two people and 6Б one.
        const std::string files[][2] = {
            {"teachers", "login,name\nanna,Анна Петровна\nboris,Борис Ильич\n"},
            {"groups", "name\n5А\n6Б\n"},
            {"people", "group,name\n5А,Петров Пётр\n5А,Иванова Анна\n6Б,Сидоров Олег\n"},
            {"timetable", "teacher,group,weekday,starts,subject\n"
                          "anna,5А," + std::to_string(WeekdayOf(Today())) + ",10:10,Физика\n"
                          "anna,6Б," + std::to_string(WeekdayOf(Today())) + ",08:30,Алгебра\n"
                          "anna,5А," + std::to_string(WeekdayOf(DaysFromToday(-1))) + ",09:00,Химия\n"
                          "boris,6Б," + std::to_string(WeekdayOf(Today())) + ",12:00,История\n"},
        };
        std::vector<std::string> args = {"import"};
        for (const auto& [kind, text] : files) {
            args.push_back(kind);
            // The object's address in each file name keeps Schools alive at the same time from
            // writing to the same scratch files.
            args.push_back(WriteScratchFile(kind + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".csv", text));
        }
        const Outcome imported = RunAdmin(db.Url(), args);
        // Throwing here means no service is started for a failed import, and the test fails with
        // the admin command's standard error.
        if (imported.exitCode != 0) throw std::runtime_error("import failed: " + imported.err);
        anna = Id("SELECT id FROM teacher WHERE login = ?", "anna");
        boris = Id("SELECT id FROM teacher WHERE login = ?", "boris");
        physics = Id("SELECT id FROM lesson WHERE subject = ?", "Физика");
        algebra = Id("SELECT id FROM lesson WHERE subject = ?", "Алгебра");
        chemistry = Id("SELECT id FROM lesson WHERE subject = ?", "Химия");
        history = Id("SELECT id FROM lesson WHERE subject = ?", "История");
        service = std::make_unique<ServiceProcess>(db.Url());
    }

    // Returns the first column of the first row found for `key`, throwing when there is none, so a
    // lookup of a missing name stops the fixture.
    std::int64_t Id(const std::string& sql, const std::string& key) const {
        const Rows rows = db.Query(sql, {key});
        if (rows.Empty()) throw std::runtime_error("no row for " + key);
        return rows.Integer(0, 0);
    }

    // Opens the physics list today, as the client does at start; the entries' ids by name.
    std::map<std::u16string, std::int32_t> OpenPhysics(Screen& screen) const {
        // `EXPECT_EQ` does not stop the test, so on failure the map comes back empty and the
        // caller's `at` throws. Two people with the same name would leave only the last id.
        EXPECT_EQ(screen.People(physics, Today(), kWorkstation, anna), u"");
        std::map<std::u16string, std::int32_t> ids;
        for (const auto& item : screen.people.items) ids[item.text] = item.id;
        return ids;
    }

    // A quoted label with spaces and parentheses, passed as the workstation on every list the
    // fixture opens.
    static constexpr const char16_t* kWorkstation = u"\"PC-07 (teacher7)\"";

    TestDatabase db;
    std::unique_ptr<ServiceProcess> service;
    std::int64_t anna = 0, boris = 0, physics = 0, algebra = 0, chemistry = 0, history = 0;
};

}  // namespace tabeliks::service::testing
