// The service procedures the client calls by name: the day's lessons, the
// people of a lesson, an attendance mark, and the SCRAM sign-in.
#pragma once

#include <string>

#include "Answer.h"
#include "Database.h"
#include "FormFields.h"

namespace tabeliks::service {

// Runs one request on `db`, inside a transaction the caller owns. Returns the
// answer whose writes are to be kept (a failed sign-in too: its exchange is
// spent); throws Refusal for bad input and StorageError when the database
// fails, and then the caller undoes whatever the request wrote.
Answer HandleProcedure(Database& db, const FormFields& form, const std::string& senderAddress);

// How long a sign-in may take between its two messages.
constexpr int kSignInSeconds = 60;

}  // namespace tabeliks::service
