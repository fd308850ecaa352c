// Dates and times as the journal writes them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tabeliks::service {

// "2026-12-15T19:14:15.123456Z": sorts as it happened, reads the same on every host.
std::string NowUtcText();
std::string UtcText(std::chrono::system_clock::time_point at);
// The service host's local date, "yyyy-mm-dd": the teacher's "today".
std::string TodayText();
// Only "yyyy-mm-dd" naming a real calendar day.
std::optional<std::chrono::year_month_day> ParseDate(std::string_view text);
std::string DateText(std::chrono::year_month_day day);
// 1 Monday ... 7 Sunday.
int IsoWeekday(std::chrono::year_month_day day);

}  // namespace tabeliks::service
