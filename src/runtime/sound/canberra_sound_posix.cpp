#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "runtime/sound/canberra_sound.h"
#include "runtime/text/cp1252.h"

#if __has_include(<canberra.h>)
#include <canberra.h>
#define RAPPELETTE_CANBERRA 1
#endif

namespace rt::sound {

#if RAPPELETTE_CANBERRA
namespace {

// The desktop theme's default event sound, as Windows' own default sound stands in for a file
// it cannot play.
constexpr const char* kDefaultEvent = "bell";

struct Library {
    decltype(&ca_context_create) context_create = nullptr;
    decltype(&ca_context_set_driver) set_driver = nullptr;
    decltype(&ca_context_open) open = nullptr;
    decltype(&ca_context_change_props) change_props = nullptr;
    decltype(&ca_context_play_full) play_full = nullptr;
    decltype(&ca_proplist_create) proplist_create = nullptr;
    decltype(&ca_proplist_sets) proplist_sets = nullptr;
    decltype(&ca_proplist_destroy) proplist_destroy = nullptr;
    decltype(&ca_context_destroy) context_destroy = nullptr;

    bool load() {
        void* h = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) return false;
        auto get = [h](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(h, name));
            return fn != nullptr;
        };
        return get(context_create, "ca_context_create") &&
               get(set_driver, "ca_context_set_driver") && get(open, "ca_context_open") &&
               get(change_props, "ca_context_change_props") &&
               get(play_full, "ca_context_play_full") &&
               get(proplist_create, "ca_proplist_create") &&
               get(proplist_sets, "ca_proplist_sets") &&
               get(proplist_destroy, "ca_proplist_destroy") &&
               get(context_destroy, "ca_context_destroy");
    }
};

// One context and one thread for the whole process. It is never torn down: a sound may still be
// playing, or its callback still due, while the process ends.
class Player {
public:
    bool start() {
        if (!lib_.load() || lib_.context_create(&ctx_) != CA_SUCCESS) return false;
        lib_.change_props(ctx_, CA_PROP_APPLICATION_NAME, "Rappelette", CA_PROP_APPLICATION_ID,
                          "rappelette", nullptr);
        // The sound server only: libcanberra's other drivers write ALSA's complaints on a
        // terminal where our text windows may be drawn.
        if (lib_.set_driver(ctx_, "pulse") != CA_SUCCESS || lib_.open(ctx_) != CA_SUCCESS) {
            lib_.context_destroy(ctx_);
            ctx_ = nullptr;
            return false;
        }
        std::thread([this] { run(); }).detach();
        return true;
    }

    void request(std::optional<std::filesystem::path> file) {
        {
            std::lock_guard<std::mutex> l(m_);
            // A burst of announcements plays the last few, not a queue that lasts for minutes.
            if (queue_.size() >= 4) queue_.pop_front();
            queue_.push_back(std::move(file));
        }
        cv_.notify_one();
    }

private:
    void run() {
        while (true) {
            std::optional<std::filesystem::path> file;
            {
                std::unique_lock<std::mutex> l(m_);
                cv_.wait(l, [this] { return !queue_.empty(); });
                file = std::move(queue_.front());
                queue_.pop_front();
            }
            if (!file || !play(CA_PROP_MEDIA_FILENAME, file->c_str(), &Player::failed)) {
                play(CA_PROP_EVENT_ID, kDefaultEvent, nullptr);
            }
        }
    }

    bool play(const char* key, const char* value, ca_finish_callback_t done) {
        ca_proplist* p = nullptr;
        if (lib_.proplist_create(&p) != CA_SUCCESS) return false;
        lib_.proplist_sets(p, key, value);
        lib_.proplist_sets(p, CA_PROP_EVENT_DESCRIPTION, "Rappelette");
        const int r = lib_.play_full(ctx_, 1, p, done, this);
        lib_.proplist_destroy(p);
        return r == CA_SUCCESS;
    }

    // Called on libcanberra's own thread when a file could not be played to its end.
    static void failed(ca_context*, std::uint32_t, int error, void* self) {
        if (error != CA_SUCCESS && error != CA_ERROR_CANCELED) {
            static_cast<Player*>(self)->request(std::nullopt);
        }
    }

    Library lib_;
    ca_context* ctx_ = nullptr;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::optional<std::filesystem::path>> queue_;
};

class CanberraSound final : public Sound {
public:
    explicit CanberraSound(Player* p) : player_(p) {}
    void play_async(std::string_view file_name) override {
        player_->request(wave_file_in_current_folder(file_name));
    }

private:
    Player* player_;
};

}  // namespace
#endif

std::optional<std::filesystem::path> wave_file_in_current_folder(std::string_view cp1252_name) {
    const std::string name = text::to_utf8(cp1252_name);
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(name, ec);
    if (ec) return std::nullopt;
    // A pipe or a device in its place must not hold the thread up.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    char head[12] = {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
                    std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return p;
}

std::unique_ptr<Sound> make_canberra_sound() {
#if RAPPELETTE_CANBERRA
    static Player* player = [] {
        auto* p = new Player;
        if (!p->start()) {
            delete p;  // no thread was started for it
            return static_cast<Player*>(nullptr);
        }
        return p;
    }();
    if (player == nullptr) return nullptr;
    return std::make_unique<CanberraSound>(player);
#else
    return nullptr;
#endif
}

}  // namespace rt::sound
