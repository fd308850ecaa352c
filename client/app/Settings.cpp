/*
 * Reads the client's service host, port and two time-outs from the registry, trying HKCU before
 * HKLM for each value. Anything absent keeps the defaults in Settings. The first unusable value is
 * recorded as a sentence in settings.problem rather than thrown. That one problem is kept even
 * when later values also fail. Validation happens here, and the report is left to the exchange.
 */
#include "Settings.h"

#include <windows.h>

#include <optional>

#include "Text.h"
#include "WideText.h"

namespace tabeliks {
namespace {

constexpr wchar_t kKeyPath[] = L"SOFTWARE\\TARNO\\KORVA";

// A value as the user's hive has it, else as the machine's, else empty.
// A value of the wrong type is reported rather than silently ignored.
template <class Read>
auto Lookup(const wchar_t* name, Read read, std::u16string& problem) -> decltype(read(HKEY_CURRENT_USER, name, problem)) {
    // A failed read in HKCU, even one that records a problem, still falls back to HKLM for the
    // same name.
    if (auto value = read(HKEY_CURRENT_USER, name, problem)) return value;
    return read(HKEY_LOCAL_MACHINE, name, problem);
}

std::optional<DWORD> ReadDword(HKEY root, const wchar_t* name, std::u16string& problem) {
    DWORD value = 0;
    DWORD size = sizeof value;
    // The type is restricted to REG_DWORD. Any failure other than absence of the value is treated
    // as a wrong type.
    const LSTATUS rc = RegGetValueW(root, kKeyPath, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (rc == ERROR_SUCCESS) return value;
    // Only the first problem is kept, so the earliest bad value is the one reported.
    if (rc != ERROR_FILE_NOT_FOUND && problem.empty()) {
        problem = u"The setting " + ui::FromWide(name) + u" in the registry is not a number (REG_DWORD)";
    }
    return std::nullopt;
}

std::optional<std::u16string> ReadText(HKEY root, const wchar_t* name, std::u16string& problem) {
    DWORD size = 0;
    // The first call passes no buffer and only asks for the size in bytes, terminator included.
    LSTATUS rc = RegGetValueW(root, kKeyPath, name, RRF_RT_REG_SZ, nullptr, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
        // One spare character is added beyond the size reported. For example, 10 bytes for "host"
        // give a buffer of 6 characters, passed back as 12 bytes.
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        rc = RegGetValueW(root, kKeyPath, name, RRF_RT_REG_SZ, nullptr, value.data(), &size);
        if (rc == ERROR_SUCCESS) {
            // Trims at the first null, dropping the terminator and the spare character. The
            // example ends as 4 characters.
            value.resize(wcslen(value.c_str()));
            return ui::FromWide(value);
        }
    }
    if (rc != ERROR_FILE_NOT_FOUND && problem.empty()) {
        problem = u"The setting " + ui::FromWide(name) + u" in the registry is not a text (REG_SZ)";
    }
    return std::nullopt;
}

}  // namespace

// Each value is looked up independently, so a bad port does not stop the host or the time-outs
// from loading.
Settings ReadSettings() {
    Settings settings;
    std::u16string& problem = settings.problem;
    if (auto host = Lookup(L"ServiceHost", ReadText, problem)) {
        // An empty host is reported as a problem instead of replacing the default.
        if (host->empty() && problem.empty()) problem = u"The setting ServiceHost in the registry is empty";
        else settings.serviceHost = *host;
    }
    if (auto port = Lookup(L"ServicePort", ReadDword, problem)) {
        // Only 1 to 65535 fit a port. For example, 70000 gives the sentence "… is 70000, not a
        // port number".
        if ((*port == 0 || *port > 65535) && problem.empty()) {
            problem = u"The setting ServicePort in the registry is " + DecimalText(*port) + u", not a port number";
        } else {
            settings.servicePort = static_cast<std::uint16_t>(*port);
        }
    }
    // A zero time-out would fail every exchange at once.
    if (auto ms = Lookup(L"ConnectTimeoutMs", ReadDword, problem); ms && *ms > 0) {
        settings.limits.connectTimeout = std::chrono::milliseconds(*ms);
    }
    if (auto ms = Lookup(L"ReadTimeoutMs", ReadDword, problem); ms && *ms > 0) {
        settings.limits.readTimeout = std::chrono::milliseconds(*ms);
    }
    return settings;
}

}  // namespace tabeliks
