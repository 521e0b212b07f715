// The smallest Windows program the reminder is set against under Wine (bench/wine_ravelot.sh),
// so that what Wine itself costs can be told from what the reminder adds:
//   minimal_win32.exe               shows one dialog ("Minimal") and ends when it is closed;
//   minimal_win32.exe --minuterie   waits minimised in its message loop, woken by a one-second
//                                   timer, as the reminder's countdown waits.

#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
    if (command_line == nullptr || std::strstr(command_line, "--minuterie") == nullptr) {
        MessageBoxW(nullptr, L"Minimal", L"Minimal", MB_OK);
        return 0;
    }
    HWND window = CreateWindowExW(0, L"STATIC", L"Minimal - minuterie", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 300, 100, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOWMINIMIZED);
    SetTimer(window, 1, 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
