#pragma once
// The one thread that plays a process's greetings, one after the other: play_async() returns at
// once, and a burst of announcements plays the last few, not a queue that lasts for minutes.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rt::sound {

class SoundQueue {
public:
    using Files = std::vector<std::filesystem::path>;

    // `play` runs on the queue's thread, which is never ended: a sound may still be playing when
    // the process ends.
    explicit SoundQueue(std::function<void(const Files&)> play) : play_(std::move(play)) {
        std::thread([this] { run(); }).detach();
    }

    void request(Files files) {
        {
            std::lock_guard<std::mutex> l(m_);
            if (queue_.size() >= 4) queue_.pop_front();
            queue_.push_back(std::move(files));
        }
        cv_.notify_one();
    }

private:
    [[noreturn]] void run() {
        while (true) {
            Files files;
            {
                std::unique_lock<std::mutex> l(m_);
                cv_.wait(l, [this] { return !queue_.empty(); });
                files = std::move(queue_.front());
                queue_.pop_front();
            }
            play_(files);
        }
    }

    std::function<void(const Files&)> play_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Files> queue_;
};

}  // namespace rt::sound
