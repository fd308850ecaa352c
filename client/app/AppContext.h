// The process-wide record of who signed in, on which workstation, and where
// the program's files lie. Written before the event loop starts and afterwards
// only on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

namespace tabeliks {

struct AppContext {
    std::u16string baseDir;  // companion modules and run logs; ends with a backslash
    std::int32_t mid = 0;    // the signed-in teacher; 0 means nobody
    std::int32_t signInStatus = 0;
    std::u16string tName;
    std::u16string dName;
    std::u16string tMail;
    std::u16string settingsKey;
    std::u16string logPath;
    std::u16string pcName;
    std::u16string ipAddress;
    std::u16string adName;
    std::int32_t dragLeft = 0;
    std::int32_t dragTop = 0;
};

inline AppContext appContext;

}  // namespace tabeliks
