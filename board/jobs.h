// The records waiting to be played and the workers that play them: at most
// `workers` at once, `capacity` waiting; beyond that a record is turned away.
#pragma once

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http.h"

namespace board {

struct job {
    std::shared_ptr<http::exchange> ex;
    std::string record;
    std::string name;
    std::string client;
    std::time_t arrived = 0;  // decides the day it counts for, however long it waits
};

// A record turned away: why, in a word ("stopping", "queue_full", or the
// admitter's), and the answer to give.
struct turned_away {
    std::string reason;
    http::response answer;
};

class job_queue {
public:
    // judge plays a job on a worker and says the answer; done is called with
    // every job's answer just before it is sent, played or (false) turned
    // away at a stop.
    using judge_fn = std::function<http::response(const job&)>;
    using done_fn = std::function<void(const job&, http::response&, bool played)>;
    job_queue(long workers, long capacity, judge_fn judge, done_fn done);
    ~job_queue();
    job_queue(const job_queue&) = delete;
    job_queue& operator=(const job_queue&) = delete;

    // Queues j, unless the board is stopping, the queue is full, or admit
    // (called under the queue's lock, so that its count and the queue's
    // agree) says no: then the answer to give, which the caller sends.
    std::optional<turned_away> offer(job j, const std::function<std::optional<turned_away>()>& admit);

    // Takes no more; the waiting ones are answered 503. A second call has
    // the ones being played stopped too (abandoned() turns true).
    void stop();
    bool abandoned() const { return abandon_.load(); }

    long waiting() const;
    long playing() const;

    static http::response stopping_answer();

private:
    void work();

    judge_fn judge_;
    done_fn done_;
    long capacity_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<job> waiting_;
    long playing_ = 0;
    bool stopping_ = false;
    std::atomic<bool> abandon_{false};
    std::vector<std::thread> workers_;
};

}  // namespace board
