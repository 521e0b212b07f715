// agenda_peer FOLDER EPHEMERI|RAPPELS MODE LOCK READY STOP
//
// Opens the file of FOLDER with the access mode MODE (hexadecimal), takes the plain kind's lock
// when LOCK is 1, writes the store's code into READY, then holds on until STOP exists (at most a
// minute, so that a test that forgets it cannot leave it behind for long).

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
    if (argc != 7) return 2;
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
    {
        // Written whole, then renamed, so that the test never reads half a number.
        std::filesystem::path part = ready;
        part += ".part";
        std::ofstream(part) << code << '\n';
        std::filesystem::rename(part, ready);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(stop) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (lock) file.unlock();
    file.close();
    return 0;
}
