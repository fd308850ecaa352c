/*
 * Runs submitted requests on a thread of its own. Submit appends a borrowed request to a list
 * shared under the mutex; Run swaps that list out whole and splits it into chunks of at most
 * kLargestBatch. RunBatch leaves exactly one answer per request in answers_, whether or not the
 * commit succeeds, and Run then hands the answers out in order and calls the hook once per chunk.
 * Housekeeping is moved aside before the thread starts.
 */
#include "JournalWorker.h"

#include <algorithm>
#include <iostream>

#include "Journal.h"

namespace tabeliks::service {
namespace {

const char kStorageFailure[] = "the journal's database failed; nothing was saved";

void Log(const std::string& line) { std::cerr << "tabeliks-service: " << line << std::endl; }

}  // namespace

JournalWorker::JournalWorker(std::unique_ptr<Database> db) : db_(std::move(db)) {
    db_->MoveHousekeepingAside();
    thread_ = std::thread([this] { Run(); });
}

JournalWorker::~JournalWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void JournalWorker::Submit(JournalRequest& request) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(&request);
    }
    wake_.notify_one();
}

void JournalWorker::Run() {
    Batch taken;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            // The thread returns only once it is stopping and nothing is waiting, so requests
            // submitted before destruction are still answered.
            if (waiting_.empty()) return;
            taken.swap(waiting_);
        }
        // For example, 300 taken requests run as chunks of 128, 128 and 44, and each chunk is its
        // own transaction and commit.
        for (std::size_t at = 0; at < taken.size(); at += kLargestBatch) {
            const std::size_t count = std::min(kLargestBatch, taken.size() - at);
            RunBatch(taken.data() + at, count);
            // answers_ starts at index 0 for each chunk, because RunBatch clears it.
            for (std::size_t i = 0; i < count; ++i) taken[at + i]->Answered(std::move(answers_[i]));
            if (answersHandedOut_) answersHandedOut_();
        }
        taken.clear();
    }
}

// Leaves one answer per request in answers_.
void JournalWorker::RunBatch(JournalRequest* const* requests, std::size_t count) {
    answers_.clear();
    std::vector<bool> refused;  // wrote nothing, so a failed commit does not change their answer
    refused.reserve(count);
    try {
        db_->Begin(true);
        for (std::size_t i = 0; i < count; ++i) {
            // A savepoint per request lets a failing request undo only its own writes, while the
            // rest of the batch still commits.
            db_->Savepoint();
            try {
                answers_.push_back(HandleProcedure(*db_, requests[i]->Form(), requests[i]->SenderAddress()));
                refused.push_back(false);
                db_->ReleaseSavepoint();
                continue;
            } catch (const Refusal& r) {
                answers_.push_back(ErrorAnswer(r.Status(), r.what()));
                refused.push_back(true);
            } catch (const std::exception& e) {
                Log(std::string("500: ") + e.what());
                // Any failure other than a Refusal is logged with its detail, and the client gets
                // only the fixed storage message.
                answers_.push_back(ErrorAnswer(500, kStorageFailure));
                refused.push_back(false);
            }
            // Undo the request's writes, then release the savepoint, so that the next request
            // starts at the batch's transaction level.
            db_->RollbackToSavepoint();
            db_->ReleaseSavepoint();
        }
        db_->Commit();
    } catch (const std::exception& e) {
        Log(std::string("500 for a batch of ") + std::to_string(count) + ": " + e.what());
        // Failures of Rollback and Recover are swallowed so that every request still gets its
        // answer below.
        try {
            db_->Rollback();
        } catch (const std::exception&) {
        }
        try {
            db_->Recover();
        } catch (const std::exception&) {
        }
        // Requests the failure never reached are padded with a storage error. Those that had
        // succeeded or failed in storage lost their writes with the rollback, so they become
        // storage errors too, while refusals keep their answer. For example, requests ok, refused
        // and ok, followed by a failed commit, get 500, the refusal and 500.
        answers_.resize(count, ErrorAnswer(500, kStorageFailure));
        for (std::size_t i = 0; i < refused.size(); ++i) {
            if (!refused[i]) answers_[i] = ErrorAnswer(500, kStorageFailure);
        }
    }
}

}  // namespace tabeliks::service
