// The journal's schema, one for both engines, brought up to date by numbered steps.
#pragma once

#include "Database.h"

namespace tabeliks::service {

// The newest schema version this program knows.
int LatestSchemaVersion();

// Applies every step the database lacks, each in its own transaction; several
// service hosts starting at once against one PostgreSQL apply each step once.
// Throws StorageError when the database is newer than this program.
void Migrate(Database& db);

}  // namespace tabeliks::service
