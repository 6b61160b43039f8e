/*
 * Holds records between the request that brought them and the worker thread that plays them, and
 * sends their answers with the lock released. offer() puts a job at the back of a deque, a worker
 * in work() takes it from the front, and judge_, done_ and answer() follow in that order. One
 * mutex guards the deque, the playing count and the stopping flag; stop() empties the deque and
 * the destructor joins the workers.
 */
#include "jobs.h"

namespace board {

http::response job_queue::stopping_answer() {
    http::response r = http::refusal(503, "the board is stopping; try again shortly");
    r.headers.emplace_back("Retry-After", "5");
    return r;
}

job_queue::job_queue(long workers, long capacity, judge_fn judge, done_fn done)
    : judge_(std::move(judge)), done_(std::move(done)), capacity_(capacity) {
    for (long i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

// Workers leave only once the deque is empty, so without an earlier stop() they still take what
// waits, with abandoned() already true.
job_queue::~job_queue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    abandon_ = true;
    wake_.notify_all();
    for (auto& w : workers_) w.join();
    for (auto& j : waiting_) j.ex->answer(stopping_answer());
}

// admit runs last and with mutex_ held, so it must not call waiting() or playing(), which lock it
// again.
std::optional<turned_away> job_queue::offer(job j, const std::function<std::optional<turned_away>()>& admit) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return turned_away{"stopping", stopping_answer()};
        if (static_cast<long>(waiting_.size()) >= capacity_) {
            http::response r = http::refusal(503, "the board has too many records to play; try again shortly");
            r.headers.emplace_back("Retry-After", "2");
            return turned_away{"queue_full", std::move(r)};
        }
        if (auto no = admit(); no) return no;
        waiting_.push_back(std::move(j));
    }
    wake_.notify_one();
    return std::nullopt;
}

void job_queue::work() {
    for (;;) {
        job j;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            j = std::move(waiting_.front());
            waiting_.pop_front();
            // Counted under the same lock that popped it, so a job is never missing from both
            // waiting() and playing().
            ++playing_;
        }
        http::response a = judge_(j);
        done_(j, a, true);
        j.ex->answer(std::move(a));
        {
            std::lock_guard lock(mutex_);
            --playing_;
        }
        wake_.notify_all();
    }
}

void job_queue::stop() {
    std::deque<job> refused;
    {
        std::lock_guard lock(mutex_);
        // A second signal: the games being played are stopped as well.
        if (stopping_) abandon_ = true;
        // Set only after the test above, or the first call would abandon the games too.
        stopping_ = true;
        refused.swap(waiting_);
    }
    wake_.notify_all();
    for (auto& j : refused) {
        http::response r = stopping_answer();
        done_(j, r, false);
        j.ex->answer(std::move(r));
    }
}

long job_queue::waiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<long>(waiting_.size());
}

long job_queue::playing() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

}  // namespace board
