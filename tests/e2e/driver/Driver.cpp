// The end-to-end tests' hands and eyes inside Wine: gives real input (SendInput)
// and reads the client's controls, on commands from the test over TCP.
// Usage: driver.exe PORT. One command per line, tab-separated; one JSON line back.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CheckList.h"

namespace {

using tabeliks::ui::CLM_GETCOUNT;
using tabeliks::ui::CLM_GETID;
using tabeliks::ui::CLM_GETSELECTION;
using tabeliks::ui::CLM_GETTEXT;
using tabeliks::ui::CLM_GETTEXTLENGTH;
using tabeliks::ui::CLM_GETTICK;

// Runs inside the client's session as a TCP client of the test. wmain connects to the given port
// on loopback and reads tab-separated command lines; Run turns each line into one JSON object,
// which goes back as a line. Query commands find the visible TabeliksForm window and its child
// controls and read them through window messages; check-list and status text travels through
// RemoteBuffer, which is memory allocated inside the client's process. Input commands use
// SendInput, so the client sees real mouse and keyboard events. Between commands the loop calls
// Watch, which collects the visible foreign top-level windows between watch-start and watch-stop.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    std::string out(text.size() * 3, '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

// Each UTF-8 byte yields at most one UTF-16 unit, so a buffer of utf8.size() units is enough; it
// is then trimmed to the count the conversion reports.
std::wstring Wide(const std::string& utf8) {
    std::wstring out(utf8.size(), L'\0');
    out.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                       out.data(), static_cast<int>(out.size()))));
    return out;
}

std::string Json(const std::wstring& text) {
    std::string out = "\"";
    for (unsigned char c : Utf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Gives the rectangle as a JSON array in left, top, right, bottom order.
std::string Json(const RECT& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, 256);
    return name;
}

std::wstring TextOf(HWND hwnd) {
    wchar_t text[1024] = {};
    GetWindowTextW(hwnd, text, 1024);
    return text;
}

// Memory inside the client's process, for messages whose pointers the system
// does not carry across processes.
class RemoteBuffer {
public:
    // Opens the process that owns window with rights to allocate, read and write, then commits
    // size bytes of read-write memory there. The destructor frees the memory and closes the
    // handle, so each buffer lasts only for one message exchange.
    RemoteBuffer(HWND window, size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBuffer() {
        VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        CloseHandle(process_);
    }
    LPARAM Address() const { return reinterpret_cast<LPARAM>(address_); }
    // Copies all size_ bytes back, whatever the message did or did not write into them.
    std::vector<char> Read() const {
        std::vector<char> bytes(size_);
        SIZE_T got = 0;
        ReadProcessMemory(process_, address_, bytes.data(), size_, &got);
        return bytes;
    }

private:
    size_t size_;
    HANDLE process_;
    void* address_;
};

// Allocates room for length characters plus a terminator and lets the window write into it, then
// keeps exactly length characters. For length 5 that is 12 bytes allocated and 5 characters
// returned.
std::wstring RemoteText(HWND window, UINT message, WPARAM wParam, size_t length) {
    RemoteBuffer buffer(window, (length + 1) * sizeof(wchar_t));
    SendMessageW(window, message, wParam, buffer.Address());
    const std::vector<char> bytes = buffer.Read();
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), length);
}

// The window that has the keyboard focus in the thread of `window`.
HWND FocusIn(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

// A RECT is laid out as two POINTs, so MapWindowPoints converts both corners from window's client
// coordinates to screen coordinates.
RECT ToScreen(HWND window, RECT r) {
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Only a visible TabeliksForm counts. A hidden one is treated as absent, so every query built on
// this answers as if there were no window.
HWND MainWindow() {
    HWND main = FindWindowW(L"TabeliksForm", nullptr);
    return main != nullptr && IsWindowVisible(main) ? main : nullptr;
}

HWND Child(const wchar_t* className) {
    HWND main = MainWindow();
    return main ? FindWindowExW(main, nullptr, className, nullptr) : nullptr;
}

// Reports hwnd 0 when there is no visible main window. Otherwise it reports the caption, the outer
// rectangle, the client area in screen coordinates, and the owner's caption and visibility, plus
// whether that owner has an owner of its own.
std::string MainInfo() {
    HWND main = MainWindow();
    if (main == nullptr) return "{\"hwnd\":0}";
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    HWND owner = GetWindow(main, GW_OWNER);
    return "{\"hwnd\":" + std::to_string(reinterpret_cast<uintptr_t>(main)) + ",\"caption\":" + Json(TextOf(main)) +
           ",\"rect\":" + Json(window) + ",\"client\":" + Json(ToScreen(main, client)) +
           ",\"owner\":" + Json(owner ? TextOf(owner) : L"") +
           ",\"ownerVisible\":" + (owner && IsWindowVisible(owner) ? "true" : "false") +
           ",\"ownerOwned\":" + (owner && GetWindow(owner, GW_OWNER) ? "true" : "false") + "}";
}

// A count of -1 means no combo was found, as opposed to 0 for an empty one. Each item's length is
// read first so the buffer has one extra character for the terminator; the text is then trimmed to
// that length.
std::string Combo() {
    HWND combo = Child(L"TabeliksComboList");
    if (combo == nullptr) return "{\"count\":-1}";
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    std::string items;
    for (int i = 0; i < count; ++i) {
        const auto length = static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
        std::wstring text(length + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(length);
        // Reports the value stored with the item through CB_GETITEMDATA as its id.
        const auto id = static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
        items += std::string(i ? "," : "") + "{\"text\":" + Json(text) + ",\"id\":" + std::to_string(id) + "}";
    }
    RECT r;
    GetWindowRect(combo, &r);
    return "{\"count\":" + std::to_string(count) + ",\"selection\":" +
           std::to_string(SendMessageW(combo, CB_GETCURSEL, 0, 0)) + ",\"enabled\":" +
           (IsWindowEnabled(combo) ? "true" : "false") + ",\"dropped\":" +
           (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) ? "true" : "false") + ",\"rect\":" + Json(r) +
           ",\"focused\":" + (FocusIn(combo) == combo ? "true" : "false") + ",\"items\":[" + items + "]}";
}

// The opened list of the drop-down: its screen rectangle and item height.
std::string ComboDropped() {
    HWND list = nullptr;
    // Walks every top-level window in z-order and keeps the last visible ComboLBox it meets, so
    // when several are open the lowest one wins.
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        if (ClassOf(w) == L"ComboLBox" && IsWindowVisible(w)) list = w;
    }
    if (list == nullptr) return "{\"visible\":false}";
    RECT r;
    GetWindowRect(list, &r);
    return "{\"visible\":true,\"rect\":" + Json(r) + ",\"itemHeight\":" +
           std::to_string(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0)) + "}";
}

// LB_GETITEMRECT is one of the messages the system carries across processes.
RECT ItemRect(HWND list, int index) {
    // The item rectangle comes back in the list's client coordinates and is converted to screen
    // coordinates, which the click command can use directly.
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return ToScreen(list, r);
}

// Has the same shape as Combo, with -1 for a missing list. Each row's text goes through RemoteText
// because CLM_GETTEXT is a private message, whose pointer the system does not copy between
// processes.
std::string Checks() {
    HWND list = Child(L"TabeliksCheckList");
    if (list == nullptr) return "{\"count\":-1}";
    const int count = static_cast<int>(SendMessageW(list, CLM_GETCOUNT, 0, 0));
    std::string rows;
    for (int i = 0; i < count; ++i) {
        const auto length = static_cast<size_t>(SendMessageW(list, CLM_GETTEXTLENGTH, i, 0));
        rows += std::string(i ? "," : "") + "{\"text\":" + Json(RemoteText(list, CLM_GETTEXT, i, length)) +
                ",\"tick\":" + std::to_string(SendMessageW(list, CLM_GETTICK, i, 0)) +
                ",\"id\":" + std::to_string(static_cast<int>(SendMessageW(list, CLM_GETID, i, 0))) +
                ",\"rect\":" + Json(ItemRect(list, i)) + "}";
    }
    RECT r;
    GetWindowRect(list, &r);
    return "{\"count\":" + std::to_string(count) + ",\"selection\":" +
           std::to_string(SendMessageW(list, CLM_GETSELECTION, 0, 0)) +
           ",\"top\":" + std::to_string(SendMessageW(list, LB_GETTOPINDEX, 0, 0)) + ",\"rect\":" + Json(r) +
           ",\"focused\":" + (FocusIn(list) == list ? "true" : "false") + ",\"rows\":[" + rows + "]}";
}

std::string Status() {
    HWND bar = Child(STATUSCLASSNAMEW);
    if (bar == nullptr) return "{\"panels\":null}";
    const int parts = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
    std::string panels;
    for (int i = 0; i < parts; ++i) {
        // The low word of the reply is the text length; the high word holds drawing flags and is
        // dropped.
        const auto length = static_cast<size_t>(LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, i, 0)));
        panels += std::string(i ? "," : "") + Json(RemoteText(bar, SB_GETTEXTW, i, length));
    }
    RECT r;
    GetWindowRect(bar, &r);
    return "{\"rect\":" + Json(r) + ",\"panels\":[" + panels + "]}";
}

// The standard error box of the client: a dialog whose caption is the title.
HWND ErrorBox() {
    // Returns the first visible window of the dialog class in z-order, from any process.
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        if (ClassOf(w) == L"#32770" && IsWindowVisible(w)) return w;
    }
    return nullptr;
}

std::string ErrorBoxInfo() {
    HWND box = ErrorBox();
    if (box == nullptr) return "{\"text\":null}";
    return "{\"caption\":" + Json(TextOf(box)) + ",\"text\":" + Json(TextOf(GetDlgItem(box, 0xFFFF))) + "}";
}

void SendInputs(std::vector<INPUT> inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Moves the pointer and waits 30 ms before pressing the button. Press and release then go out in
// one SendInput batch, so no other input lands between them.
void Click(int x, int y) {
    SetCursorPos(x, y);
    Sleep(30);
    INPUT down{}, up{};
    down.type = up.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInputs({down, up});
}

// Maps the key names the test may send. Any other name gives 0, which Run answers with the
// unknown-command reply.
WORD KeyCode(const std::string& name) {
    if (name == "down") return VK_DOWN;
    if (name == "up") return VK_UP;
    if (name == "space") return VK_SPACE;
    if (name == "home") return VK_HOME;
    if (name == "end") return VK_END;
    if (name == "tab") return VK_TAB;
    if (name == "return") return VK_RETURN;
    if (name == "escape") return VK_ESCAPE;
    if (name == "f4") return VK_F4;
    return 0;
}

void Key(WORD vk) {
    INPUT down{}, up{};
    down.type = up.type = INPUT_KEYBOARD;
    down.ki.wVk = up.ki.wVk = vk;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInputs({down, up});
}

// Sends each UTF-16 unit as a Unicode key press and release, whatever the keyboard layout, and
// waits pause milliseconds before the next one.
void Type(const std::wstring& text, DWORD pause) {
    for (wchar_t c : text) {
        INPUT down{}, up{};
        down.type = up.type = INPUT_KEYBOARD;
        down.ki.wScan = up.ki.wScan = c;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        up.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInputs({down, up});
        Sleep(pause);
    }
}

// Returns null fields when no window is given; otherwise it reads the counters of the process that
// owns the window. The _EX structure is passed with its full size so that PrivateUsage is filled
// in as well.
std::string Memory(HWND main) {
    if (main == nullptr) return "{\"workingSet\":null}";
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    CloseHandle(process);
    return "{\"workingSet\":" + std::to_string(counters.WorkingSetSize) +
           ",\"peakWorkingSet\":" + std::to_string(counters.PeakWorkingSetSize) +
           ",\"private\":" + std::to_string(counters.PrivateUsage) + "}";
}

// Holds each window seen between watch-start and watch-stop as a class|caption pair; the set keeps
// each pair once.
std::set<std::wstring> watched;
bool watching = false;

// Does nothing unless watching is on. Each call adds the visible top-level windows that belong to
// processes other than the driver's own.
void Watch() {
    if (!watching) return;
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != GetCurrentProcessId() && IsWindowVisible(w)) watched.insert(ClassOf(w) + L"|" + TextOf(w));
    }
}

// Splits on every tab and keeps empty fields, so a, tab, tab, b gives three parts. On the last
// field tab is npos, so tab - start is huge and substr takes the rest of the line.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return parts;
        start = tab + 1;
    }
}

// Each command checks its argument count. A known name with the wrong count, or a key name that
// KeyCode does not know, falls through to the unknown-command reply.
std::string Run(const std::vector<std::string>& a) {
    const std::string& c = a[0];
    if (c == "main") return MainInfo();
    if (c == "combo") return Combo();
    if (c == "combo-dropped") return ComboDropped();
    if (c == "checks") return Checks();
    if (c == "count") {
        HWND list = Child(L"TabeliksCheckList");
        return "{\"count\":" + std::to_string(list ? SendMessageW(list, CLM_GETCOUNT, 0, 0) : -1) + "}";
    }
    if (c == "status") return Status();
    if (c == "errorbox") return ErrorBoxInfo();
    if (c == "errorbox-ok") {
        HWND box = ErrorBox();
        // The OK command is posted rather than sent, so the driver does not block while the dialog
        // closes.
        if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
        return box ? "{\"ok\":true}" : "{\"ok\":false}";
    }
    if (c == "click" && a.size() == 3) {
        Click(std::stoi(a[1]), std::stoi(a[2]));
        return "{\"ok\":true}";
    }
    if (c == "move" && a.size() == 3) {
        SetCursorPos(std::stoi(a[1]), std::stoi(a[2]));
        return "{\"ok\":true}";
    }
    if (c == "key" && a.size() == 2 && KeyCode(a[1]) != 0) {
        Key(KeyCode(a[1]));
        return "{\"ok\":true}";
    }
    if (c == "type" && a.size() >= 2) {
        // The optional third field is the pause between characters in milliseconds; it is 20 when
        // absent.
        Type(Wide(a[1]), a.size() > 2 ? static_cast<DWORD>(std::stoul(a[2])) : 20);
        return "{\"ok\":true}";
    }
    if (c == "close") {
        HWND main = MainWindow();
        if (main) PostMessageW(main, WM_CLOSE, 0, 0);
        return main ? "{\"ok\":true}" : "{\"ok\":false}";
    }
    if (c == "memory") return Memory(MainWindow());
    if (c == "visible" && a.size() == 2) {
        HWND w = FindWindowW(Wide(a[1]).c_str(), nullptr);
        return std::string("{\"visible\":") + (w && IsWindowVisible(w) ? "true" : "false") + "}";
    }
    if (c == "close-class" && a.size() == 2) {
        HWND w = FindWindowW(Wide(a[1]).c_str(), nullptr);
        if (w) PostMessageW(w, WM_CLOSE, 0, 0);
        return std::string("{\"ok\":") + (w ? "true" : "false") + "}";
    }
    if (c == "memory-class" && a.size() == 2) return Memory(FindWindowW(Wide(a[1]).c_str(), nullptr));
    if (c == "watch-start") {
        // Starting clears the previous run's windows and takes a first snapshot at once.
        watched.clear();
        watching = true;
        Watch();
        return "{\"ok\":true}";
    }
    if (c == "watch-stop") {
        // A last snapshot is taken before watching stops, so windows open at that moment are
        // included.
        Watch();
        watching = false;
        std::string seen;
        for (const std::wstring& w : watched) seen += (seen.empty() ? "" : ",") + Json(w);
        return "{\"windows\":[" + seen + "]}";
    }
    return "{\"error\":\"unknown command\"}";
}

}  // namespace

// Exits with 2 when no port is given and with 3 when the connection fails. A quit line exits with
// 0, and the loop also ends when the test closes the socket.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(_wtoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
    std::string pending;
    char buffer[4096];
    while (true) {
        // Watch the windows while waiting for the next command.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        // Waits 20 ms. Each timeout without data runs Watch, so windows are sampled about every 20
        // ms while the test is idle.
        timeval tick{0, 20000};
        if (select(0, &readable, nullptr, nullptr, &tick) == 0) {
            Watch();
            continue;
        }
        const int got = recv(s, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        // Bytes are buffered until a newline, since one recv may hold part of a line or several
        // lines. Each complete line is answered in order, and any partial tail waits for more
        // data.
        pending.append(buffer, static_cast<size_t>(got));
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (line == "quit") return 0;
            const std::string reply = Run(Split(line)) + "\n";
            send(s, reply.data(), static_cast<int>(reply.size()), 0);
        }
    }
    return 0;
}
