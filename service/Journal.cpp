/*
 * Carries out the journal's five procedures, picked by the form's "name" field, against the given
 * database. Each one yields an Answer of named rows or throws a Refusal with an HTTP status.
 * Schedule lists a teacher's weekly lessons for a date. People checks the lesson, teacher and
 * weekday, logs the request and creates the day's entries before listing them. Mark changes only
 * today's entries and logs each change. The two SCRAM steps first store a pending exchange, then
 * consume it and check the proof.
 */
#include "Journal.h"

#include <chrono>

#include "Clock.h"
#include "Scram.h"

namespace tabeliks::service {
namespace {

constexpr std::size_t kLongestWorkstation = 256;
// Room reserved for a list: a class rarely has more.
constexpr std::size_t kTypicalClass = 40;

std::string Id(std::int64_t id) { return std::to_string(id); }

void RequireTeacher(Database& db, std::int32_t teacher) {
    // With this check, an unknown teacher gets 404 instead of an empty schedule.
    if (db.Query("SELECT 1 FROM teacher WHERE id = ?", {std::int64_t{teacher}}).Empty()) {
        throw Refusal(404, "there is no teacher " + Id(teacher));
    }
}

// Lessons are weekly: those of the teacher on the date's weekday, by start time.
Answer Schedule(Database& db, const FormFields& form) {
    const std::string day = form.Date("P1");
    const std::int32_t teacher = form.Int32("P2");
    RequireTeacher(db, teacher);
    const service::Rows lessons = db.Query(
        "SELECT l.id, l.starts, l.subject, g.name FROM lesson l JOIN study_group g ON g.id = l.group_id "
        "WHERE l.teacher_id = ? AND l.weekday = ? ORDER BY l.starts, l.id",
        {std::int64_t{teacher}, std::int64_t{IsoWeekday(*ParseDate(day))}});
    AnswerRows rows("DO_Schedule", {"date", "starts", "text", "id", "subject", "group"});
    for (std::size_t i = 0; i < lessons.Size(); ++i) {
        const std::string& starts = lessons.Text(i, 1);
        const std::string& subject = lessons.Text(i, 2);
        const std::string& group = lessons.Text(i, 3);
        // The text column joins start, subject and group with blanks: starts "08:00", subject
        // "Math" and group "5A" give "08:00 Math 5A".
        rows.Text(day).Text(starts).Text(starts + " " + subject + " " + group).Integer(lessons.Integer(i, 0))
            .Text(subject).Text(group);
    }
    return RowsAnswer(std::move(rows));
}

// The group's people now, by name in code point order (the same from either
// engine), each with the entry this lesson and day gave them.
const char* ListedSql(Dialect dialect) {
    // PostgreSQL orders names by its database collation unless told "C"; SQLite's default ordering
    // already compares bytes.
    return dialect == Dialect::Postgres
               ? "SELECT p.name, e.id, e.present FROM person p "
                 "LEFT JOIN entry e ON e.person_id = p.id AND e.lesson_id = ? AND e.day = ? WHERE p.group_id = ? "
                 "ORDER BY p.name COLLATE \"C\", e.id"
               : "SELECT p.name, e.id, e.present FROM person p "
                 "LEFT JOIN entry e ON e.person_id = p.id AND e.lesson_id = ? AND e.day = ? WHERE p.group_id = ? "
                 "ORDER BY p.name, e.id";
}

void AddPerson(AnswerRows& rows, const RowReader& row) {
    // Integer(1) throws for NULL, so this is only called for people who already have an entry;
    // present goes out as "1" for a stored 1 and "0" for anything else.
    rows.Text(row.Text(0)).Integer(row.Integer(1)).Text(row.Integer(2) == 1 ? "1" : "0");
}

// Creates the day's entries of the lesson's people on the first request and
// records who opened the list from where, every time.
Answer People(Database& db, const FormFields& form, const std::string& sender) {
    const std::int32_t lesson = form.Int32("PGID");
    const std::string day = form.Date("PRDATA");
    const std::string& workstation = form.Required("PSAVE_PC");
    const std::int32_t teacher = form.Int32("PSAVE_MID");
    if (workstation.size() > kLongestWorkstation) throw Refusal(400, "PSAVE_PC is longer than 256 bytes");
    // The teacher count comes back in the same query, so a missing lesson, a missing teacher and a
    // wrong owner each get their own status from one round trip.
    const service::Rows found = db.Query(
        "SELECT l.teacher_id, l.weekday, l.group_id, (SELECT count(*) FROM teacher WHERE id = ?) "
        "FROM lesson l WHERE l.id = ?",
        {std::int64_t{teacher}, std::int64_t{lesson}});
    if (found.Empty()) throw Refusal(404, "there is no lesson " + Id(lesson));
    // The lesson is checked first, so when both the lesson and the teacher are missing, the answer
    // is 404 for the lesson.
    if (found.Integer(0, 3) == 0) throw Refusal(404, "there is no teacher " + Id(teacher));
    if (found.Integer(0, 0) != teacher) {
        throw Refusal(403, "lesson " + Id(lesson) + " is not teacher " + Id(teacher) + "'s");
    }
    if (found.Integer(0, 1) != IsoWeekday(*ParseDate(day))) {
        throw Refusal(409, "lesson " + Id(lesson) + " is not held on " + day);
    }
    const std::int64_t group = found.Integer(0, 2);
    // One list_request row is written per call, even when every entry already exists; its id marks
    // the entries this call creates.
    const std::int64_t request =
        db.Query("INSERT INTO list_request (lesson_id, day, teacher_id, workstation, address, at) "
                 "VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
                 {std::int64_t{lesson}, day, std::int64_t{teacher}, workstation, sender, NowUtcText()})
            .Integer(0, 0);
    const Params listedParams = {std::int64_t{lesson}, day, group};
    const char* const listed = ListedSql(db.Kind());
    AnswerRows rows("DO_LIST_people", {"name", "id", "present"});
    rows.Reserve(kTypicalClass, kTypicalClass * 32);
    // A person without an entry yet: the entries are made and the list read again.
    bool someNew = false;
    db.ForEachRow(listed, listedParams, [&](const RowReader& row) {
        // Once someone lacks an entry, no more rows are added; the engine still hands over the
        // rest, and they are ignored.
        someNew = someNew || row.IsNull(1);
        if (!someNew) AddPerson(rows, row);
    });
    if (someNew) {
        // ON CONFLICT skips people who already have an entry, so their presence marks stay as they
        // are.
        db.Query("INSERT INTO entry (lesson_id, day, person_id, present, list_request_id) "
                 "SELECT ?, ?, p.id, 0, ? FROM person p WHERE p.group_id = ? "
                 "ON CONFLICT (lesson_id, day, person_id) DO NOTHING",
                 {std::int64_t{lesson}, day, request, group});
        // The partial list is discarded and read again, now with an entry for everyone in the
        // group.
        rows = AnswerRows("DO_LIST_people", {"name", "id", "present"});
        db.ForEachRow(listed, listedParams, [&](const RowReader& row) { AddPerson(rows, row); });
    }
    return RowsAnswer(std::move(rows));
}

// Only today's entries may change; every change goes into the history.
Answer Mark(Database& db, const FormFields& form, const std::string& sender) {
    const std::int32_t entry = form.Int32("P2");
    const bool present = form.Flag("P1");
    // Today is the service host's local date, so which entries count as today follows the host's
    // time zone.
    const std::string today = TodayText();
    const std::int64_t flag = present ? 1 : 0;
    // The day test is part of the UPDATE itself, so an entry of another day is never changed.
    const service::Rows changed =
        db.Query("UPDATE entry SET present = ? WHERE id = ? AND day = ? RETURNING list_request_id",
                 {flag, std::int64_t{entry}, today});
    // No changed row means either no such entry or an entry of another day; a second query tells
    // which, giving 404 or 409.
    if (changed.Empty()) {
        const service::Rows found = db.Query("SELECT day FROM entry WHERE id = ?", {std::int64_t{entry}});
        if (found.Empty()) throw Refusal(404, "there is no entry " + Id(entry));
        throw Refusal(409, "entry " + Id(entry) + " is of " + found.Text(0, 0) + ", not of today " + today);
    }
    // The mark carries the entry's list_request_id, taken from the UPDATE's RETURNING.
    db.Query("INSERT INTO mark (entry_id, present, at, address, list_request_id) VALUES (?, ?, ?, ?, ?)",
             {std::int64_t{entry}, flag, NowUtcText(), sender, changed.Integer(0, 0)});
    AnswerRows rows("u_do_group_visit", {"entry", "present"});
    rows.Integer(entry).Text(present ? "1" : "0");
    return RowsAnswer(std::move(rows));
}

// A login nobody has still gets a salt, the same one each time, so the first
// answer does not tell which logins exist.
std::string SignInSecret(Database& db) {
    // A secret created once and kept in the setting table; it derives the salts given to unknown
    // logins.
    const char* select = "SELECT value FROM setting WHERE name = 'scram_secret'";
    service::Rows found = db.Query(select, {});
    if (found.Empty()) {
        // With ON CONFLICT and the re-read, two requests that race to create the secret both end
        // up with whichever row was stored.
        db.Query("INSERT INTO setting (name, value) VALUES ('scram_secret', ?) ON CONFLICT (name) DO NOTHING",
                 {Base64(RandomBytes(32))});
        found = db.Query(select, {});
    }
    return found.Text(0, 0);
}

Answer SignInFirst(Database& db, const FormFields& form) {
    const ClientFirst first = ParseClientFirst(form.Required("P1"));
    const auto now = std::chrono::system_clock::now();
    // Expired exchanges are purged on every first message; the UTC text sorts in time order, so
    // comparing it as a string works.
    db.Query("DELETE FROM sign_in WHERE expires < ?", {UtcText(now)});
    const service::Rows teacher = db.Query(
        "SELECT id, scram_salt, scram_iterations FROM teacher WHERE login = ? AND scram_stored_key IS NOT NULL",
        {first.login});
    std::string salt;
    std::int64_t iterations = kDefaultIterations;
    std::optional<std::int64_t> teacherId;
    if (teacher.Empty()) {
        // An unknown login gets the first 16 bytes of an HMAC over its login, keyed by the stored
        // secret, with default iterations, so it sees the same salt every time.
        salt = Base64(HmacSha256(SignInSecret(db), "salt " + first.login).substr(0, 16));
    } else {
        teacherId = teacher.Integer(0, 0);
        salt = teacher.Text(0, 1);
        iterations = teacher.Integer(0, 2);
    }
    // The server nonce extends the client's with 18 random bytes in base64; the combined nonce is
    // what the final message looks the exchange up by.
    const std::string nonce = first.nonce + Base64(RandomBytes(18));
    const std::string serverFirst = "r=" + nonce + ",s=" + salt + ",i=" + std::to_string(iterations);
    // teacher_id is stored as NULL for an unknown login; the exchange is still kept, so the final
    // step refuses it with the same 403.
    db.Query("INSERT INTO sign_in (nonce, teacher_id, client_first_bare, server_first, expires) VALUES (?, ?, ?, ?, ?)",
             {nonce, teacherId ? Value{*teacherId} : Value{nullptr}, first.gs2Header + first.bare, serverFirst,
              UtcText(now + std::chrono::seconds(kSignInSeconds))});
    AnswerRows rows("SCRAM_first", {"message"});
    rows.Text(serverFirst);
    return RowsAnswer(std::move(rows));
}

// The exchange is deleted before the proof is checked and the deletion kept
// whatever the outcome: a final message cannot be tried twice.
Answer SignInFinal(Database& db, const FormFields& form) {
    const ClientFinal final = ParseClientFinal(form.Required("P1"));
    const service::Rows found = db.Query(
        "DELETE FROM sign_in WHERE nonce = ? RETURNING teacher_id, client_first_bare, server_first, expires",
        {final.nonce});
    const Answer refused = ErrorAnswer(403, "sign-in failed");
    // An unknown nonce and an expired exchange get the same 403; expires is UTC text, compared as
    // a string.
    if (found.Empty() || found.Text(0, 3) < NowUtcText()) return refused;
    const std::string& headerAndBare = found.Text(0, 1);
    // The client first message was stored as GS2 header plus bare part, and the header's first
    // three bytes must equal the final message's channel binding.
    const std::string gs2Header = headerAndBare.substr(0, 3);
    if (final.channelBinding != gs2Header || !found.At(0, 0)) return refused;
    // The SCRAM AuthMessage joins client-first-bare, server-first and client-final-without-proof
    // with commas.
    const std::string authMessage =
        headerAndBare.substr(3) + "," + found.Text(0, 2) + "," + final.withoutProof;
    const service::Rows teacher = db.Query(
        "SELECT id, login, name, scram_stored_key, scram_server_key FROM teacher WHERE id = ?", {found.Integer(0, 0)});
    if (teacher.Empty() || !teacher.At(0, 3) || !teacher.At(0, 4)) return refused;
    const auto storedKey = FromBase64(teacher.Text(0, 3));
    const auto serverKey = FromBase64(teacher.Text(0, 4));
    if (!storedKey || !serverKey) throw StorageError("the stored SCRAM verifier is not base64");
    const std::string signature = HmacSha256(*storedKey, authMessage);
    std::string clientKey = final.proof;
    // XOR of the proof with the ClientSignature recovers the ClientKey, and its SHA-256 must equal
    // the StoredKey.
    for (std::size_t i = 0; i < clientKey.size(); ++i) clientKey[i] = static_cast<char>(clientKey[i] ^ signature[i]);
    if (!SameBytes(Sha256(clientKey), *storedKey)) return refused;
    AnswerRows rows("SCRAM_final", {"message", "mid", "name", "login"});
    // The server signature, computed with ServerKey over the same AuthMessage, comes first,
    // followed by the teacher's id, name and login.
    rows.Text("v=" + Base64(HmacSha256(*serverKey, authMessage)))
        .Integer(teacher.Integer(0, 0))
        .Text(teacher.Text(0, 2))
        .Text(teacher.Text(0, 1));
    return RowsAnswer(std::move(rows));
}

}  // namespace

Answer HandleProcedure(Database& db, const FormFields& form, const std::string& senderAddress) {
    const std::string* name = form.Find("name");
    if (!name) throw Refusal(400, "the request names no procedure");
    // The procedure name must match exactly; any other name is refused with 400.
    if (*name == "DO_Schedule") return Schedule(db, form);
    if (*name == "DO_LIST_people") return People(db, form, senderAddress);
    if (*name == "u_do_group_visit") return Mark(db, form, senderAddress);
    if (*name == "SCRAM_first") return SignInFirst(db, form);
    if (*name == "SCRAM_final") return SignInFinal(db, form);
    throw Refusal(400, "unknown procedure " + *name);
}

}  // namespace tabeliks::service
