#include "JournalWorker.h"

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

void JournalWorker::Submit(FormFields form, std::string senderAddress, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(form), std::move(senderAddress), std::move(done)});
    }
    wake_.notify_one();
}

void JournalWorker::Run() {
    std::vector<Job> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            while (!queue_.empty() && batch.size() < kLargestBatch) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        std::vector<Answer> answers = RunBatch(batch);
        for (std::size_t i = 0; i < batch.size(); ++i) batch[i].done(std::move(answers[i]));
        batch.clear();
    }
}

std::vector<Answer> JournalWorker::RunBatch(std::vector<Job>& jobs) {
    std::vector<Answer> answers;
    std::vector<bool> refused;  // wrote nothing, so a failed commit does not change their answer
    answers.reserve(jobs.size());
    try {
        db_->Begin(true);
        for (Job& job : jobs) {
            db_->Savepoint();
            try {
                answers.push_back(HandleProcedure(*db_, job.form, job.sender));
                refused.push_back(false);
                db_->ReleaseSavepoint();
                continue;
            } catch (const Refusal& r) {
                answers.push_back(ErrorAnswer(r.Status(), r.what()));
                refused.push_back(true);
            } catch (const std::exception& e) {
                Log(std::string("500: ") + e.what());
                answers.push_back(ErrorAnswer(500, kStorageFailure));
                refused.push_back(false);
            }
            db_->RollbackToSavepoint();
            db_->ReleaseSavepoint();
        }
        db_->Commit();
    } catch (const std::exception& e) {
        Log(std::string("500 for a batch of ") + std::to_string(jobs.size()) + ": " + e.what());
        try {
            db_->Rollback();
        } catch (const std::exception&) {
        }
        try {
            db_->Recover();
        } catch (const std::exception&) {
        }
        answers.resize(jobs.size(), ErrorAnswer(500, kStorageFailure));
        for (std::size_t i = 0; i < refused.size(); ++i) {
            if (!refused[i]) answers[i] = ErrorAnswer(500, kStorageFailure);
        }
    }
    return answers;
}

}  // namespace tabeliks::service
