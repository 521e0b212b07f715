#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/sound/canberra_sound.h"
#include "runtime/sound/sound_queue.h"

namespace rt::sound {

namespace {

// What we call of libcanberra, declared by us from its documented interface: the library is
// opened at run time, so the program starts where it is missing.
extern "C" {
struct ca_context;
struct ca_proplist;
using ca_finish_callback = void (*)(ca_context*, std::uint32_t id, int error, void* userdata);
using ca_context_create_fn = int (*)(ca_context**);
using ca_context_set_driver_fn = int (*)(ca_context*, const char*);
using ca_context_open_fn = int (*)(ca_context*);
using ca_context_change_props_fn = int (*)(ca_context*, ...);
using ca_context_play_full_fn = int (*)(ca_context*, std::uint32_t, ca_proplist*,
                                        ca_finish_callback, void*);
using ca_context_destroy_fn = int (*)(ca_context*);
using ca_proplist_create_fn = int (*)(ca_proplist**);
using ca_proplist_sets_fn = int (*)(ca_proplist*, const char*, const char*);
using ca_proplist_destroy_fn = int (*)(ca_proplist*);
using ca_strerror_fn = const char* (*)(int);
}
constexpr int kSuccess = 0;

// The desktop theme's default event sound, as Windows' own default sound stands in for a file
// it cannot play.
constexpr const char* kBell = "bell";

// A sound that never reports its end (a stalled server) does not hold the thread for ever.
constexpr auto kLongestSound = std::chrono::minutes(2);

struct Library {
    ca_context_create_fn context_create = nullptr;
    ca_context_set_driver_fn set_driver = nullptr;
    ca_context_open_fn open = nullptr;
    ca_context_change_props_fn change_props = nullptr;
    ca_context_play_full_fn play_full = nullptr;
    ca_context_destroy_fn context_destroy = nullptr;
    ca_proplist_create_fn proplist_create = nullptr;
    ca_proplist_sets_fn proplist_sets = nullptr;
    ca_proplist_destroy_fn proplist_destroy = nullptr;
    ca_strerror_fn strerror = nullptr;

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
               get(context_destroy, "ca_context_destroy") &&
               get(proplist_create, "ca_proplist_create") &&
               get(proplist_sets, "ca_proplist_sets") &&
               get(proplist_destroy, "ca_proplist_destroy") && get(strerror, "ca_strerror");
    }
};

// One context for the whole process. It is never torn down: a sound may still be
// playing, or its callback still due, while the process ends.
class Player {
public:
    bool start() {
        if (!lib_.load() || lib_.context_create(&ctx_) != kSuccess) return false;
        lib_.change_props(ctx_, "application.name", "Rappelette", "application.id", "rappelette",
                          static_cast<const char*>(nullptr));
        // The sound server only: libcanberra's other drivers write ALSA's complaints on a
        // terminal where our text windows may be drawn.
        if (lib_.set_driver(ctx_, "pulse") != kSuccess || lib_.open(ctx_) != kSuccess) {
            lib_.context_destroy(ctx_);
            ctx_ = nullptr;
            return false;
        }
        return true;
    }

    // Tries the files in order, then the bell; `note` gets each failure.
    void play_first(const std::vector<std::filesystem::path>& files,
                    const std::function<void(const std::string&)>& note) {
        std::lock_guard<std::mutex> one_at_a_time(play_m_);
        for (const auto& named : files) {
            // The sound server reads the file: a name relative to our folder means nothing there.
            std::error_code ec;
            const std::filesystem::path f = std::filesystem::absolute(named, ec);
            if (ec) continue;
            if (std::string why = why_not_a_wave_file(f); !why.empty()) {
                note("« " + shown_path(f) + " » " + why);
                continue;
            }
            const int e = play("media.filename", shown_path(f));
            if (e == kSuccess) return;
            note("« " + shown_path(f) + " » n'a pas pu être joué (" + reason(e) + ")");
        }
        if (const int e = play("event.id", kBell); e != kSuccess) {
            note("la sonnerie du bureau n'a pas pu être jouée non plus (" + reason(e) + ")");
        }
    }

private:
    std::string reason(int error) const {
        const char* s = lib_.strerror(error);
        return s != nullptr ? s : "erreur " + std::to_string(error);
    }

    // Plays one sound to its end, or until it fails; gives libcanberra's error code.
    int play(const char* key, const std::string& value) {
        ca_proplist* p = nullptr;
        if (const int e = lib_.proplist_create(&p); e != kSuccess) return e;
        lib_.proplist_sets(p, key, value.c_str());
        lib_.proplist_sets(p, "event.description", "Rappelette");
        std::uint32_t id = 0;
        {
            std::lock_guard<std::mutex> l(done_m_);
            id = ++current_;
            done_ = false;
        }
        // The callback needs its user data: libcanberra refuses one without the other.
        const int r = lib_.play_full(ctx_, id, p, &Player::finished, this);
        lib_.proplist_destroy(p);
        if (r != kSuccess) return r;
        std::unique_lock<std::mutex> l(done_m_);
        if (!done_cv_.wait_for(l, kLongestSound, [this] { return done_; })) return kSuccess;
        return error_;
    }

    // Called on libcanberra's own thread when a sound ended or could not be played.
    static void finished(ca_context*, std::uint32_t id, int error, void* self) {
        auto* p = static_cast<Player*>(self);
        {
            std::lock_guard<std::mutex> l(p->done_m_);
            if (id != p->current_) return;  // a sound given up on already
            p->done_ = true;
            p->error_ = error;
        }
        p->done_cv_.notify_one();
    }

    Library lib_;
    ca_context* ctx_ = nullptr;
    std::mutex play_m_;

    std::mutex done_m_;
    std::condition_variable done_cv_;
    std::uint32_t current_ = 0;
    bool done_ = false;
    int error_ = kSuccess;
};

void note_on_stderr(const std::string& what) {
    const std::string line = note_line(what);
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

class CanberraSound final : public Sound {
public:
    explicit CanberraSound(SoundQueue* q) : queue_(q) {}
    void play_async(std::string_view file_name) override {
        queue_->request(files_to_try(file_name));
    }

private:
    SoundQueue* queue_;
};

}  // namespace

std::unique_ptr<Sound> make_canberra_sound(bool log_notes) {
    // One context and one queue for each way of noting: the terminal screen notes nothing.
    struct Shared {
        Player player;
        std::unique_ptr<SoundQueue> noted, quiet;
    };
    static Shared* shared = [] {
        auto* s = new Shared;
        if (!s->player.start()) {
            delete s;
            return static_cast<Shared*>(nullptr);
        }
        s->noted = std::make_unique<SoundQueue>(
            [s](const SoundQueue::Files& f) { s->player.play_first(f, note_on_stderr); });
        s->quiet = std::make_unique<SoundQueue>([s](const SoundQueue::Files& f) {
            s->player.play_first(f, [](const std::string&) {});
        });
        return s;
    }();
    if (shared == nullptr) return nullptr;
    return std::make_unique<CanberraSound>(log_notes ? shared->noted.get() : shared->quiet.get());
}

}  // namespace rt::sound
