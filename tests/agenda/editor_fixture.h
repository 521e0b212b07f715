#pragma once
// Runs the editor in this process against a temporary folder, as its command line would.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "commands/commands.h"
#include "files/file_io.h"
#include "formats/interchange.h"
#include "support/temp_dir.h"

namespace agenda {

struct EditorRun {
    int code = -1;
    std::string out;
    std::string err;
};

// A Wednesday.
inline constexpr const char* kNow = "2025-02-05T10:00:00";
// The French long date, whatever the machine's regional setting says.
inline constexpr const char* kPattern = "dddd d MMMM yyyy";

// `text` with its no-break spaces (U+00A0) made ordinary blanks.
inline std::string ordinary_spaces(std::string text) {
    for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) {
        text.replace(at, 2, " ");
    }
    return text;
}

inline EditorRun run_editor(const std::filesystem::path& folder, std::vector<std::string> args,
                            const char* now = kNow) {
    args.insert(args.begin(), {"--dossier", path_text(folder)});
    std::ostringstream out, err;
    Environment env;
    env.clock = now;
    env.long_date_pattern = kPattern;
    EditorRun r;
    r.code = run(args, out, err, env);
    r.out = out.str();
    // Messages are compared as written with ordinary blanks; their no-break spaces are the
    // business of the typography test alone.
    r.err = ordinary_spaces(err.str());
    return r;
}

class EditorTest : public ::testing::Test {
protected:
    EditorRun editor(std::vector<std::string> args, const char* now = kNow) {
        return run_editor(dir_.path(), std::move(args), now);
    }
    static EditorRun editor_in(const std::filesystem::path& folder, std::vector<std::string> args,
                               const char* now = kNow) {
        return run_editor(folder, std::move(args), now);
    }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    void write_file(const std::string& name, const std::string& content) const {
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }

    testsupport::TempDir dir_;
};

inline bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A day serial as the editor writes dates, JJ/MM/AAAA.
inline std::string date_text(rappelette::LONG serial) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", static_cast<int>(rappelette::JOUR_DE(serial)),
                  static_cast<int>(rappelette::MOIS_DE(serial)),
                  static_cast<int>(rappelette::ANNEE_DE(serial)));
    return buf;
}

}  // namespace agenda
