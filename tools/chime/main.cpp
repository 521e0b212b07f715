// rappelette-chime FILE: writes the greeting sound. Run at build time.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "chime.h"

// Writes the synthesised sound to the given path. The stream is closed before it is tested, so a
// failed final flush counts too, and then the incomplete file is removed. Returns 2 for wrong
// arguments, 1 for a failed write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: rappelette-chime FILE\n";
        return 2;
    }
    const auto wav = chime::ravelot_wav();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    out.close();
    if (!out) {
        std::cerr << "rappelette-chime: cannot write " << argv[1] << '\n';
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
