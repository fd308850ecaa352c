// One conversation with the journal service: post a request text, read the
// JSON answer, bind the rows of the named procedure into a list control.
#pragma once

#include <string_view>

#include "Charset.h"
#include "ListSink.h"
#include "Transport.h"

namespace tabeliks {

// What the exchange meets the world through.
struct ExchangePeers {
    Transport& transport;
    ControlFinder& controls;
    const CodePages& codePages;
    ExchangeLimits limits;
    char16_t decimalSeparator = u'.';
};

// Throws Failure with the user's message; the connection is closed and the
// parsed answer released on every path. An empty `controlName` binds nothing.
void PostAndBind(ExchangePeers& peers, std::u16string_view requestText, std::u16string_view controlName,
                 int textColumn, int idColumn, std::u16string_view formName, std::u16string_view url);

}  // namespace tabeliks
