/*
 * Shared state and helpers for the test module DLLs. Init must run first: it records the module
 * name and loads "name=value" lines from a .scenario file beside the DLL. Value, IntValue and
 * WriteShortText read that map to shape each double's answers, and Trace appends one line per call
 * to the file that the "trace" entry names. Utf8 and Describe turn wide text and window handles
 * into trace text.
 */
#include "DoubleSupport.h"

#include <cstdio>
#include <map>
#include <vector>

namespace doubles {
namespace {

// The module name goes at the start of every trace line. The map is empty until Init loads a
// scenario, and stays empty if no file is found.
std::string module;
std::map<std::string, std::string> scenario;

std::wstring FolderOf(HMODULE self) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring folder = path;
    // The result keeps its trailing backslash, so the file name can be appended directly. With no
    // backslash, npos + 1 wraps to 0 and the folder is empty.
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring Wide(const std::string& utf8) {
    // A UTF-8 text never needs more UTF-16 units than it has bytes, so utf8.size() is enough room.
    // The buffer is then shrunk to the count the call returns.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                        wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

}  // namespace

std::string Utf8(const wchar_t* text) {
    // Each UTF-16 unit needs at most three UTF-8 bytes, and the extra byte is for the terminator
    // that length -1 makes the call write.
    std::string out(wcslen(text) * 3 + 1, '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), static_cast<int>(out.size()),
                                                       nullptr, nullptr)));
    // The returned count includes that terminator, so it is removed. A failed conversion returns 0
    // and leaves the string empty, hence the guard.
    if (!out.empty()) out.pop_back();
    return out;
}

void Init(HMODULE self, const char* moduleName) {
    module = moduleName;
    const std::wstring path = FolderOf(self) + Wide(moduleName) + L".scenario";
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == nullptr) return;
    char line[4096];
    // Trailing CR and LF are stripped so that Windows line ends do not reach the values. Lines
    // without '=' are skipped, and a later line for the same name overwrites an earlier one.
    while (std::fgets(line, sizeof line, f)) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t eq = text.find('=');
        if (eq != std::string::npos) scenario[text.substr(0, eq)] = text.substr(eq + 1);
    }
    std::fclose(f);
}

std::optional<std::string> Value(const std::string& name) {
    const auto it = scenario.find(name);
    if (it == scenario.end()) return std::nullopt;
    return it->second;
}

std::int32_t IntValue(const std::string& name, std::int32_t fallback) {
    const auto value = Value(name);
    // Base 0 lets values be written in decimal, in 0x hex or with a leading 0 for octal.
    // std::stoll throws if the text holds no number, and the result is cut to 32 bits.
    return value ? static_cast<std::int32_t>(std::stoll(*value, nullptr, 0)) : fallback;
}

void Trace(const std::string& line) {
    const auto path = Value("trace");
    if (!path) return;
    // The file is opened in append mode on every call and closed at once, so each line is written
    // before the call returns.
    FILE* f = _wfopen(Wide(*path).c_str(), L"ab");
    if (f == nullptr) return;
    std::fprintf(f, "%s %s\n", module.c_str(), line.c_str());
    std::fclose(f);
}

void WriteShortText(std::uint8_t* buffer, const std::string& name) {
    std::vector<std::uint8_t> bytes;
    if (const auto hex = Value(name)) {
        // The text is read as two hex digits per byte. An odd final digit is ignored.
        for (size_t i = 0; i + 1 < hex->size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex->substr(i, 2), nullptr, 16)));
    }
    const size_t stored = bytes.size() > 255 ? 255 : bytes.size();
    // A ShortText holds a length byte and then up to 255 bytes, so the buffer must have room for
    // 256. The ".length" entry may set a length byte that disagrees with the bytes written.
    buffer[0] = static_cast<std::uint8_t>(IntValue(name + ".length", static_cast<std::int32_t>(stored)));
    for (size_t i = 0; i < stored; ++i) buffer[1 + i] = bytes[i];
}

std::string Describe(HWND window) {
    if (!IsWindow(window)) return "not-a-window";
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    // The result tells whether the window has an owner, followed by its title, which is read into
    // a 256-unit buffer.
    return std::string(GetWindow(window, GW_OWNER) ? "owned" : "unowned") + " text=" + Utf8(text);
}

}  // namespace doubles
