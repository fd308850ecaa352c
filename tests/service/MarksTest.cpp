// Marks under pressure: two at once on one entry, and a service killed mid-stream.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "School.h"

namespace tabeliks::service::testing {
namespace {

// Reads the `present` column of every mark row of the entry in id order, which is the order the
// rows were inserted, as text ("1" or "0"), so a history can be compared with plain strings.
std::vector<std::string> HistoryOf(const TestDatabase& db, std::int32_t entry) {
    std::vector<std::string> values;
    const Rows rows = db.Query("SELECT present FROM mark WHERE entry_id = ? ORDER BY id", {std::int64_t{entry}});
    for (std::size_t i = 0; i < rows.Size(); ++i) values.push_back(rows.Text(i, 0));
    return values;
}

// The entry's current `present` value as text; `Text(0, 0)` takes the first row, so the entry must
// already exist.
std::string PresentOf(const TestDatabase& db, std::int32_t entry) {
    return db.Query("SELECT present FROM entry WHERE id = ?", {std::int64_t{entry}}).Text(0, 0);
}

// Ten rounds of two marks sent together on one entry, one present and one absent, each from its
// own `Screen`. After each round exactly two more mark rows must exist, the last two must differ,
// and the entry itself must hold whichever of them was saved later.
TEST(Marks, TwoAtOnceTheLastWinsAndBothAreKept) {
    School school;
    Screen opener(school.service->Url());
    const std::int32_t entry = school.OpenPhysics(opener).at(u"Петров Пётр");
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        // A `std::latch` counts down only once, so each round needs a new one.
        std::latch start(2);
        std::u16string failures[2];
        std::thread senders[2];
        for (int s = 0; s < 2; ++s) {
            senders[s] = std::thread([&, s] {
                // The `Screen` is built before the latch, so only the two `Mark` calls are lined
                // up to start together.
                Screen screen(school.service->Url());
                start.arrive_and_wait();
                failures[s] = screen.Mark(entry, s == 0);
            });
        }
        for (auto& t : senders) t.join();
        EXPECT_EQ(failures[0], u"");
        EXPECT_EQ(failures[1], u"");
        const auto history = HistoryOf(school.db, entry);
        // Round 0 expects 2 rows and round 9 expects 20. A lost mark or a doubled mark changes the
        // count.
        ASSERT_EQ(history.size(), static_cast<std::size_t>(2 * (round + 1)));
        EXPECT_NE(history[history.size() - 1], history[history.size() - 2]) << "both marks are in the history";
        EXPECT_EQ(PresentOf(school.db, entry), history.back()) << "the entry holds the later mark";
    }
}

// Two threads each stream alternating marks on their own entry until the service is killed with
// SIGKILL. A new service is then started on the same database. Every mark that got an answer must
// be in the history, in order, and at most one unanswered mark may follow them.
TEST(Marks, EveryAnsweredMarkSurvivesAKill9) {
    School school;
    Screen opener(school.service->Url());
    const auto ids = school.OpenPhysics(opener);
    const std::int32_t entries[] = {ids.at(u"Иванова Анна"), ids.at(u"Петров Пётр")};
    std::vector<std::string> answered[2];
    std::atomic<bool> stop{false};
    std::thread senders[2];
    for (int s = 0; s < 2; ++s) {
        senders[s] = std::thread([&, s] {
            Screen screen(school.service->Url());
            // `present` starts true and flips each turn, so `answered` reads "1", "0", "1", ...
            for (bool present = true; !stop; present = !present) {
                // The first failed mark, such as one cut off by the kill, ends the thread
                // unrecorded, so `answered` holds only marks the service confirmed.
                if (!screen.Mark(entries[s], present).empty()) return;
                answered[s].push_back(present ? "1" : "0");
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    school.service->Kill();
    // `stop` is set after the kill, so a thread inside `Mark` at that moment sees the failure and
    // returns. A thread between calls sees the flag instead.
    stop = true;
    for (auto& t : senders) t.join();

    ServiceProcess restarted(school.db.Url());
    Screen screen(restarted.Url());
    // Reading the physics list from the restarted service shows that it answers. It also gives the
    // ticks checked below.
    EXPECT_EQ(screen.People(school.physics, Today(), School::kWorkstation, school.anna), u"");
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        ASSERT_GT(answered[s].size(), 5u) << "the stream ran";
        const auto history = HistoryOf(school.db, entries[s]);
        ASSERT_GE(history.size(), answered[s].size());
        // At most the one mark in flight at the kill was saved without its answer.
        EXPECT_LE(history.size(), answered[s].size() + 1);
        // The answered marks must be the history's prefix. For example, with 7 answered and 8
        // rows, rows 1–7 must equal them exactly.
        EXPECT_EQ(std::vector<std::string>(history.begin(), history.begin() + answered[s].size()), answered[s]);
        // The list comes in code point order, Иванова Анна then Петров Пётр, which matches the
        // order of `entries`. So item `s` belongs to thread `s`, and its tick must follow the last
        // saved mark.
        EXPECT_EQ(screen.people.items.at(static_cast<std::size_t>(s)).ticked, history.back() == "1");
    }
}

}  // namespace
}  // namespace tabeliks::service::testing
