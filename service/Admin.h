// The administrator's commands other than serve.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "Database.h"
#include "Scram.h"

namespace tabeliks::service {

enum class ImportKind { Teachers, Groups, People, Timetable };
std::optional<ImportKind> ImportKindNamed(std::string_view name);
// The header row each kind's file must begin with.
const char* ImportHeader(ImportKind kind);

// All rows of one file in one transaction. Throws std::runtime_error
// "FILE:LINE: reason" at the first bad row; then nothing of the file is kept.
// Returns the number of rows read.
int ImportFile(Database& db, ImportKind kind, const std::string& path);

// Throws std::runtime_error when no teacher has that login.
void SetVerifier(Database& db, const std::string& login, const ScramVerifier& verifier);

// Attendance of a day, or of one lesson on that day, as CSV: one row per
// change in the history, and one for each entry nobody has marked yet.
void WriteReport(Database& db, const std::string& day, std::optional<std::int32_t> lesson, std::ostream& out);

// A small school with lessons on today's weekday; can be run again.
void SeedDemo(Database& db, std::ostream& out);

}  // namespace tabeliks::service
