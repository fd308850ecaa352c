// Runs the procedures on one database connection, in batches: each request in
// a savepoint of its own, one commit for the batch, every answer sent only
// after that commit. Under load one sync to disk covers many marks; alone, a
// request is a batch of one.
#pragma once

#include <condition_variable>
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

// A request waiting for the journal: what it asks, and where its answer goes.
// The worker only borrows it, so whatever it holds is freed by the thread
// that made it; it must live until it is answered.
class JournalRequest {
public:
    virtual const FormFields& Form() const = 0;
    virtual const std::string& SenderAddress() const = 0;
    // Once, on the worker's thread, after the commit that made the answer
    // durable; the worker does not touch the request afterwards.
    virtual void Answered(Answer answer) = 0;

protected:
    ~JournalRequest() = default;
};

class JournalWorker {
public:
    explicit JournalWorker(std::unique_ptr<Database> db);
    ~JournalWorker();
    JournalWorker(const JournalWorker&) = delete;
    JournalWorker& operator=(const JournalWorker&) = delete;

    // Any thread.
    void Submit(JournalRequest& request);
    // Run on the worker's thread each time a batch's answers have all been
    // handed out, so that their receivers can be woken once for all of them.
    // Set before the first Submit; it must outlive the worker's use of it.
    void OnAnswersHandedOut(std::function<void()> hook) { answersHandedOut_ = std::move(hook); }

private:
    using Batch = std::vector<JournalRequest*>;
    void Run();
    void RunBatch(JournalRequest* const* requests, std::size_t count);

    std::unique_ptr<Database> db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Swapped with the worker's own list whole: each keeps its capacity, and
    // nothing is allocated on one thread and freed on the other.
    Batch waiting_;
    bool stopping_ = false;
    std::vector<Answer> answers_;
    std::function<void()> answersHandedOut_;
    std::thread thread_;
};

// Largest number of requests that share one commit.
constexpr std::size_t kLargestBatch = 128;

}  // namespace tabeliks::service
