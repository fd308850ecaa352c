/*
 * Formats and parses the service's time and date texts: UTC timestamps with microseconds, today's
 * local date, and YYYY-MM-DD dates with their ISO weekday.
 */
#include "Clock.h"

#include <cstdio>
#include <ctime>

namespace tabeliks::service {

std::string UtcText(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // The instant is split into whole seconds for gmtime_r and a microsecond remainder: 1500000 µs
    // gives second 1 and fraction 500000.
    const auto micros = duration_cast<microseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(micros % 1000000));
    return text;
}

std::string NowUtcText() { return UtcText(std::chrono::system_clock::now()); }

// The local calendar date, unlike the UTC timestamps, so near midnight the two can name different
// days.
std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::optional<std::chrono::year_month_day> ParseDate(std::string_view text) {
    // Only the exact YYYY-MM-DD shape with ASCII digits is accepted, with no signs or spaces.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t begins[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t i = begins[p]; i < begins[p] + lengths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    }
    const std::chrono::year_month_day day{std::chrono::year{parts[0]}, std::chrono::month{static_cast<unsigned>(parts[1])},
                                          std::chrono::day{static_cast<unsigned>(parts[2])}};
    // ok() rejects month 0 or 13 and any day past the month's end, such as the 31st of a 30-day
    // month.
    if (!day.ok()) return std::nullopt;
    return day;
}

std::string DateText(std::chrono::year_month_day day) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return text;
}

int IsoWeekday(std::chrono::year_month_day day) {
    // Monday is 1 and Sunday 7, the numbering the timetable import's Weekday also uses.
    return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{day}}.iso_encoding());
}

}  // namespace tabeliks::service
