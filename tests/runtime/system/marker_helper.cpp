// Started by the starter's tests: writes marker.txt into its working directory, saying how many
// arguments it got and, on POSIX, its session and the descriptors it
// inherited. Written under another name first and renamed, so that a reader never sees half.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <dirent.h>
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    std::string report = "args=" + std::to_string(argc - 1) + "\n";
    for (int i = 1; i < argc; ++i) report += std::string("arg=") + argv[i] + "\n";
#ifndef _WIN32
    report += "session=" + std::to_string(getsid(0)) + "\n";
    report += "fds=";
    if (DIR* d = opendir("/proc/self/fd")) {
        const int own = dirfd(d);
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            if (std::stoi(e->d_name) == own) continue;
            report += std::string(e->d_name) + " ";
        }
        closedir(d);
    }
    report += "\n";
#endif
    {
        std::ofstream out("marker.tmp", std::ios::binary);
        out << report;
    }
    std::error_code ec;
    std::filesystem::rename("marker.tmp", "marker.txt", ec);
    return ec ? 1 : 0;
}
