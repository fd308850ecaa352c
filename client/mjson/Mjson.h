// The program's side of the exchange with the journal service: Winsock, the
// system's code pages, the window's lists found by name, and the settings.
#pragma once

#include <string>
#include <string_view>

#include "Charset.h"
#include "ListSink.h"
#include "Settings.h"
#include "SocketTransport.h"

namespace tabeliks {

// Keeps Winsock started for as long as it lives.
class WinsockSession {
public:
    WinsockSession();
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

private:
    bool started_ = false;
};

class WindowsCodePages final : public CodePages {
public:
    std::optional<std::u16string> Decode(unsigned codePage, std::string_view bytes) const override;
};

// The application's forms in creation order, then the form's components in order.
class FormControls final : public ControlFinder {
public:
    std::optional<NamedControl> FindNamedControl(std::u16string_view formName,
                                                 std::u16string_view controlName) override;
};

class Mjson {
public:
    explicit Mjson(Settings settings);

    // The journal service endpoint, http://host:port/answer.php.
    std::u16string Url() const;

    // Posts the request text and binds the answer's rows into the named control
    // of the named form; an empty control name binds nothing. Throws Failure.
    void PostAndBind(std::u16string_view requestText, std::u16string_view controlName, int textColumn, int idColumn,
                     std::u16string_view formName, std::u16string_view url);

private:
    Settings settings_;
    WinsockSession winsock_;
    SocketTransport transport_;
    WindowsCodePages codePages_;
    FormControls controls_;
};

}  // namespace tabeliks
