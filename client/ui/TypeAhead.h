// Finding a list row by typing the first letters of its text.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tabeliks::ui {

class TypeAhead {
public:
    static constexpr DWORD kPause = 500;  // ms; a longer pause starts a new search

    // The characters typed so far, this one included; `time` is the message time.
    std::u16string_view Type(char16_t c, DWORD time) {
        if (prefix_.empty() || time - last_ >= kPause) prefix_.clear();
        prefix_.push_back(c);
        last_ = time;
        return prefix_;
    }

private:
    std::u16string prefix_;
    DWORD last_ = 0;
};

// Letter case ignored under the user's locale.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);

}  // namespace tabeliks::ui
