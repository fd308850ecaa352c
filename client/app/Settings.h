// Settings from the registry: values under SOFTWARE\TARNO\KORVA in HKLM (the
// installer's or policy's), overridden by the same values in HKCU, else built-in
// defaults.
#pragma once

#include <cstdint>
#include <string>

#include "Transport.h"

namespace tabeliks {

struct Settings {
    std::u16string serviceHost = u"localhost";
    std::uint16_t servicePort = 8080;
    ExchangeLimits limits;
    // Empty, or the sentence saying which value is unusable; the exchange reports it.
    std::u16string problem;
};

Settings ReadSettings();

}  // namespace tabeliks
