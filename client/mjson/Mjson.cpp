/*
 * Supplies the Windows pieces the shared PostAndBind exchange needs. These are Winsock start and
 * clean-up, code-page decoding, the lookup of a named control on an open form, and the Mjson front
 * that gathers them. Mjson keeps the settings and checks them before each exchange. It then hands
 * its transport, controls and code pages to PostAndBind, together with the limits and the current
 * decimal separator.
 */
#include "Mjson.h"

#include <winsock2.h>
#include <windows.h>

#include "Application.h"
#include "Component.h"
#include "Failure.h"
#include "Form.h"
#include "HttpRequest.h"
#include "PostAndBind.h"
#include "Text.h"
#include "WideText.h"

namespace tabeliks {
namespace {

// The user's locale decimal separator, for numbers shown in the lists.
char16_t DecimalSeparator() {
    wchar_t separator[4] = {};
    // Read on every exchange, so a locale change takes effect on the next request. A missing or
    // empty answer falls back to '.'.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4) > 0 && separator[0] != L'\0') {
        return static_cast<char16_t>(separator[0]);
    }
    return u'.';
}

}  // namespace

WinsockSession::WinsockSession() {
    WSADATA data;
    // Whether start-up succeeded is remembered, so clean-up runs only to match a successful start.
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockSession::~WinsockSession() {
    // Paired only with a successful WSAStartup.
    if (started_) WSACleanup();
}

std::optional<std::u16string> WindowsCodePages::Decode(unsigned codePage, std::string_view bytes) const {
    if (!IsValidCodePage(codePage)) return std::nullopt;
    // Empty input returns an empty text at once, because a zero-length conversion would count as a
    // failure below.
    if (bytes.empty()) return std::u16string();
    // The first call only measures the result length. The second call fills a buffer of exactly
    // that length.
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return ui::FromWide(text);
}

std::optional<NamedControl> FormControls::FindNamedControl(std::u16string_view formName,
                                                           std::u16string_view controlName) {
    for (ui::Form* form : ui::Application::Instance().Forms()) {
        if (!ui::SameTextIgnoringCase(form->Name(), formName)) continue;
        ui::Component* component = form->FindComponent(controlName);
        // The first form whose name matches, ignoring case, decides the result. If that form lacks
        // the control, later forms are not searched.
        if (component == nullptr) return std::nullopt;
        return NamedControl{component->Tag(), component->AsList()};
    }
    return std::nullopt;
}

Mjson::Mjson(Settings settings) : settings_(std::move(settings)) {}

std::u16string Mjson::Url() const {
    // The host goes to UTF-8 for JournalEndpoint, and the resulting address comes back as UTF-16.
    return FromUtf8(JournalEndpoint(ToUtf8(settings_.serviceHost), settings_.servicePort));
}

void Mjson::PostAndBind(std::u16string_view requestText, std::u16string_view controlName, int textColumn,
                        int idColumn, std::u16string_view formName, std::u16string_view url) {
    // An unusable setting fails every exchange before any connection is tried.
    if (!settings_.problem.empty()) throw Failure(settings_.problem);
    // The peers are built for each call from the members, the configured limits and the separator
    // read just now.
    ExchangePeers peers{transport_, controls_, codePages_, settings_.limits, DecimalSeparator()};
    tabeliks::PostAndBind(peers, requestText, controlName, textColumn, idColumn, formName, url);
}

}  // namespace tabeliks
