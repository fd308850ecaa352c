// Finding the sign-in module and asking it who signed in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "CompanionModule.h"

namespace tabeliks {

struct SignInModule {
    CompanionModule module;
    std::u16string baseDir;  // the folder it was found in
};

// The development folder first (when the build has one), then the program's
// own folder. Empty when neither has the module or the loader refuses it.
std::optional<SignInModule> FindSignInModule();

struct SignInAnswers {
    std::int32_t mid = 0;
    std::int32_t status = 0;
    std::u16string dName;
    std::u16string tName;
    std::u16string tMail;

    // The program starts only for a teacher: mid not 0 and a status above 0.
    bool MayStart() const { return mid != 0 && status > 0; }
};

// Shows the module's sign-in form, then reads its answers; missing exports are skipped.
SignInAnswers AskSignIn(const CompanionModule& module, HWND owner);

// The folder of the program file itself, with a trailing backslash.
std::u16string ProgramFolder();

}  // namespace tabeliks
