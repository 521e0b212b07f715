// Reads what ravelot shows, from another process, for the end-to-end run under Wine: the
// windows of the program by caption (or the one without a caption), their client size, whether
// they are minimised, and the text of each control. Prints UTF-8 lines:
//   window <client width> <client height> <iconic 0|1> <client x> <client y> <caption>
//   style <window style, hex> <restored left> <restored top>
//   control <id> <class> <text>
// Exits 1 when no such window is shown.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::wstring text_of(HWND h) {
    wchar_t buffer[1024] = {};
    SendMessageTimeoutW(h, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    return buffer;
}

std::wstring class_of(HWND h) {
    wchar_t buffer[256] = {};
    GetClassNameW(h, buffer, 256);
    return buffer;
}

struct Search {
    std::wstring prefix;
    bool untitled = false;
    std::vector<HWND> found;
};

BOOL CALLBACK each_window(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    if (!IsWindowVisible(h) || class_of(h) != L"#32770") return TRUE;
    const std::wstring caption = text_of(h);
    if (s->untitled ? caption.empty() : caption.rfind(s->prefix, 0) == 0) s->found.push_back(h);
    return TRUE;
}

BOOL CALLBACK each_child(HWND h, LPARAM) {
    std::printf("control %d %s %s\n", GetDlgCtrlID(h), utf8(class_of(h)).c_str(),
                utf8(text_of(h)).c_str());
    return TRUE;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fenetres_wine <caption prefix> | --sans-titre\n");
        return 2;
    }
    Search s;
    s.untitled = std::wstring(argv[1]) == L"--sans-titre";
    s.prefix = argv[1];
    EnumWindows(each_window, reinterpret_cast<LPARAM>(&s));
    for (HWND h : s.found) {
        RECT r{};
        GetClientRect(h, &r);
        POINT at{0, 0};
        ClientToScreen(h, &at);
        std::printf("window %ld %ld %d %ld %ld %s\n", r.right - r.left, r.bottom - r.top,
                    IsIconic(h) ? 1 : 0, at.x, at.y, utf8(text_of(h)).c_str());
        WINDOWPLACEMENT place{};
        place.length = sizeof place;
        GetWindowPlacement(h, &place);
        std::printf("style %08lx %ld %ld\n", static_cast<unsigned long>(GetWindowLongW(h, GWL_STYLE)),
                    place.rcNormalPosition.left, place.rcNormalPosition.top);
        EnumChildWindows(h, each_child, 0);
    }
    std::fflush(stdout);
    return s.found.empty() ? 1 : 0;
}
