#include "calendar/preavis.h"

#include "calendar/dates.h"

namespace rappelette {

namespace {

std::string_view sans_blancs(std::string_view code) noexcept {
    std::size_t n = code.size();
    while (n > 0 && code[n - 1] == ' ') --n;
    return code.substr(0, n);
}

// "1" to "365", no sign, no leading zero: 0 for anything else.
int lire_jours(std::string_view t) noexcept {
    if (t.empty() || t.size() > 3 || t[0] == '0') return 0;
    int n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= PREAVIS_MAX ? n : 0;
}

// Where the notice begins in a trimmed code: the position of its "-", or the code's size.
std::size_t debut_preavis(std::string_view code) noexcept {
    const std::size_t tiret = code.find('-');
    return tiret == std::string_view::npos ? code.size() : tiret;
}

}  // namespace

// Read without copying the code: the rule codes are at most two characters, and only the
// letters A to Z lower to a letter of them (the accented capitals lower to accented letters).
CODE_LU LIRE_CODE(std::string_view code) noexcept {
    code = sans_blancs(code);
    const std::size_t tiret = debut_preavis(code);
    int avant = 0;
    if (tiret < code.size()) {
        avant = lire_jours(code.substr(tiret + 1));
        if (avant == 0) return {};
    }
    const std::string_view regle = code.substr(0, tiret);
    const std::size_t n = regle.size();
    if (n == 0 || n > 2) return {};
    const bool important = n == 2;
    if (important && regle[1] != '!') return {};
    switch (regle[0]) {
        case 'u':
        case 'U':
            return {true, REGLE::UNIQUE, important, avant};
        case 'a':
        case 'A':
            return {true, REGLE::ANNUEL, important, avant};
        case 'r':
        case 'R':
            if (important) return {};  // "r!" is no code
            return {true, REGLE::ANNUEL, false, avant};
        case 'h':
        case 'H':
            return {true, REGLE::HEBDO, important, avant};
        case 'm':
        case 'M':
            return {true, REGLE::MENSUEL, important, avant};
        default:
            return {};
    }
}

std::string ENTETE_PREAVIS(LONG jours) {
    if (jours == 1) return "Demain : ";
    return "Dans " + std::to_string(jours) + " jours : ";
}

std::string ENTETE_MANQUE(LONG jour) {
    return "Manqu\xE9 le " + JOUR_ET_MOIS_EN_LETTRES(jour) + " : ";
}

std::string CODE_SANS_PREAVIS(std::string_view code) {
    code = sans_blancs(code);
    if (!LIRE_CODE(code).connu) return std::string(code);
    return std::string(code.substr(0, debut_preavis(code)));
}

std::string CODE_AVEC_PREAVIS(std::string_view base, int avant) {
    std::string code = CODE_SANS_PREAVIS(base);
    if (avant > 0) code += "-" + std::to_string(avant);
    return code;
}

}  // namespace rappelette
