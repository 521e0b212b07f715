#pragma once
// Everything the editor tells the user goes to standard error, in French, prefixed with its name,
// with French spacing (typography.h).

#include <ostream>
#include <string>
#include <string_view>

#include "text/typography.h"

namespace agenda {

class Messages {
public:
    explicit Messages(std::ostream& err) : err_(err) {}
    // The agenda window words its boxes without the program's name in front.
    Messages(std::ostream& err, std::string prefix) : err_(err), prefix_(std::move(prefix)) {}
    void error(std::string_view text) { line("erreur : ", text); }
    void warning(std::string_view text) { line("attention : ", text); }
    void note(std::string_view text) { line("", text); }
    int errors() const noexcept { return errors_; }

private:
    void line(std::string_view kind, std::string_view text) {
        if (kind == "erreur : ") ++errors_;
        err_ << french_spacing(prefix_ + std::string(kind) + std::string(text))
             << '\n';
    }
    std::ostream& err_;
    std::string prefix_ = "rappelette-agenda : ";
    int errors_ = 0;
};

}  // namespace agenda
