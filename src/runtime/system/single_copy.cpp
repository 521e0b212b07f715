#include "runtime/system/single_copy.h"

#include <thread>
#include <utility>

namespace rt::system {

namespace {

constexpr int kRunning = 0;
constexpr int kWaiting = 1;

class HeldCopy final : public SingleCopy {
public:
    explicit HeldCopy(std::unique_ptr<ByteLocks> locks) : locks_(std::move(locks)) {}
    bool asked_to_make_way() override {
        // A copy that waits holds byte 1; ours is taken only for the instant of the question.
        if (!locks_->try_lock(kWaiting)) return true;
        locks_->unlock(kWaiting);
        return false;
    }

private:
    std::unique_ptr<ByteLocks> locks_;  // closing it lets go of byte 0
};

}  // namespace

TakeOver take_over_folder(const std::filesystem::path& folder, std::chrono::milliseconds patience,
                          std::unique_ptr<SingleCopy>& copy) {
    auto locks = open_byte_locks(folder / kSingleCopyFile);
    if (!locks) return TakeOver::NoLockHere;
    const auto end = std::chrono::steady_clock::now() + patience;
    bool asking = false;
    for (;;) {
        if (locks->try_lock(kRunning)) {
            if (asking) locks->unlock(kWaiting);
            copy = std::make_unique<HeldCopy>(std::move(locks));
            return TakeOver::Taken;
        }
        // Byte 1 may be held for an instant by the running copy asking itself the question, or
        // by a third copy that asks too: tried again at each turn.
        if (!asking) asking = locks->try_lock(kWaiting);
        if (std::chrono::steady_clock::now() >= end) return TakeOver::OtherStays;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace rt::system
