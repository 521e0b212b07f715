// agenda_peer FOLDER EPHEMERI|RAPPELS MODE LOCK READY STOP [put:N]
//
// Opens the file of FOLDER with the access mode MODE (hexadecimal), takes the plain kind's lock
// when LOCK is 1, writes the store's code into READY, then holds on until STOP exists (at most a
// minute, so that a test that forgets it cannot leave it behind for long).
//
// With put:N it also reads record N before reporting, and once STOP exists writes it back with
// a changed text (agenda) or start (settings), the way an editor slow between its read and its
// write would; the store's code of that write goes to READY.put.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>

#include "data/fichiers.h"
#include "data/globales.h"

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) return 2;
    std::filesystem::path folder = argv[1];
    std::string which = argv[2];
    auto mode = static_cast<std::uint8_t>(std::strtoul(argv[3], nullptr, 16));
    bool lock = std::string(argv[4]) == "1";
    std::filesystem::path ready = argv[5], stop = argv[6];

    rappelette::AGE_Enregistrement age;
    rappelette::RAP_Enregistrement rap;
    rt::store::Store store(folder);
    bool settings = which == "RAPPELS";
    rt::store::File file(store,
                         settings ? rappelette::LAYOUT_RAPPELS() : rappelette::LAYOUT_EPHEMERI(),
                         settings ? std::as_writable_bytes(std::span(&rap, 1))
                                  : std::as_writable_bytes(std::span(&age, 1)));
    file.open(mode);
    int code = store.error_code();
    if (code == 0 && lock && !file.lock()) code = store.error_code();
    const std::string put = argc == 8 ? argv[7] : "";
    if (code == 0 && put.starts_with("put:")) {
        file.get(std::atoi(put.c_str() + 4));
        code = store.error_code();
    }
    // Written whole, then renamed, so that the test never reads half a number.
    auto tell = [](std::filesystem::path to, int value) {
        std::filesystem::path part = to;
        part += ".part";
        std::ofstream(part) << value << '\n';
        std::filesystem::rename(part, to);
    };
    tell(ready, code);
    auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(stop) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (code == 0 && put.starts_with("put:")) {
        if (settings) {
            rap.DEMARRAGE = 4242;
        } else {
            age.COMMENTAIRE = "Ecrit par le pair";
        }
        file.put();
        std::filesystem::path done = ready;
        done += ".put";
        tell(done, store.error_code());
    }
    if (lock) file.unlock();
    file.close();
    return 0;
}
