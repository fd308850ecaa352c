// Runs the procedures on one database connection, in batches: each request in
// a savepoint of its own, one commit for the batch, every answer sent only
// after that commit. Under load one sync to disk covers many marks; alone, a
// request is a batch of one.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Answer.h"
#include "Database.h"
#include "FormFields.h"

namespace tabeliks::service {

class JournalWorker {
public:
    using Done = std::function<void(Answer)>;

    explicit JournalWorker(std::unique_ptr<Database> db);
    ~JournalWorker();
    JournalWorker(const JournalWorker&) = delete;
    JournalWorker& operator=(const JournalWorker&) = delete;

    // Any thread; `done` runs on the worker's thread.
    void Submit(FormFields form, std::string senderAddress, Done done);

private:
    struct Job {
        FormFields form;
        std::string sender;
        Done done;
    };
    void Run();
    std::vector<Answer> RunBatch(std::vector<Job>& jobs);

    std::unique_ptr<Database> db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// Largest number of requests that share one commit.
constexpr std::size_t kLargestBatch = 128;

}  // namespace tabeliks::service
