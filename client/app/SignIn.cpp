/*
 * Locates the sign-in module, loads it and calls its exports to learn who signed in. The search
 * tries the build's development folder before the program's folder. The folder that holds the
 * module becomes the base directory. AskSignIn calls the exports in a fixed order: it shows the
 * form first, then reads the answers, then closes the form. Any export the module lacks is skipped
 * and its answer keeps the default.
 */
#include "SignIn.h"

#include "DevFolder.h"
#include "SignInModule.h"
#include "WideText.h"

namespace tabeliks {

std::u16string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // When the buffer is too small, the path comes back cut at the buffer's length. For
        // example, a 300-character path returns 260 from a 260-character buffer, so the loop
        // repeats.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Doubling reaches 520 characters in the example, enough for the full path.
        path.resize(path.size() * 2);
    }
    // Keeps everything up to and including the last backslash. A path with no backslash gives an
    // empty folder.
    return ui::FromWide(path.substr(0, path.find_last_of(L'\\') + 1));
}

std::optional<SignInModule> FindSignInModule() {
    std::u16string baseDir;
    // The development folder wins only when it is set and actually holds the module file.
    if (!kDevelopmentFolder.empty() && FileExists(LibDLL(kDevelopmentFolder, signin::kFileName))) {
        baseDir = kDevelopmentFolder;
    } else if (FileExists(LibDLL(ProgramFolder(), signin::kFileName))) {
        baseDir = ProgramFolder();
    } else {
        return std::nullopt;
    }
    auto module = CompanionModule::Load(LibDLL(baseDir, signin::kFileName));
    if (!module) return std::nullopt;
    return SignInModule{std::move(*module), baseDir};
}

SignInAnswers AskSignIn(const CompanionModule& module, HWND owner) {
    SignInAnswers answers;
    if (auto show = module.Find<signin::ShowSingleNonModalFormL>("ShowSingleNonModalFormL")) show(owner, signin::kFormMode);
    if (auto pmid = module.Find<signin::Pmid>("pmid")) answers.mid = pmid();
    if (auto status = module.Find<signin::PStatusW1>("pStatusW1")) answers.status = status();
    if (auto f = module.Find<signin::ShortTextResult>("pDname1")) answers.dName = CallForShortText(f);
    if (auto f = module.Find<signin::ShortTextResult>("pTname1")) answers.tName = CallForShortText(f);
    if (auto f = module.Find<signin::ShortTextResult>("pTmail1")) answers.tMail = CallForShortText(f);
    if (auto close = module.Find<signin::FormCloseLDLL>("FormCloseLDLL")) close();
    return answers;
}

}  // namespace tabeliks
