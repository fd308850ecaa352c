// The program's entry: sign-in, the main window, the event loop. It reads no
// command line and ends with exit code 0 on every path.
#include <windows.h>

#include "AppContext.h"
#include "Application.h"
#include "Mjson.h"
#include "Settings.h"
#include "SignIn.h"
#include "TForm1.h"

namespace tabeliks {
namespace {

constexpr char16_t kApplicationTitle[] = u"ТАБЕЛИКС";

void RunProgram() {
    ui::Application& application = ui::Application::Instance();
    std::optional<SignInModule> signIn = FindSignInModule();
    SignInAnswers answers;
    if (signIn) answers = AskSignIn(signIn->module, application.Handle());
    // A refused start shows nothing and writes nothing; the module goes with `signIn`.
    if (!answers.MayStart()) return;

    application.Initialize();
    application.SetTitle(kApplicationTitle);
    appContext.mid = answers.mid;
    appContext.tName = answers.tName;
    appContext.dName = answers.dName;
    appContext.tMail = answers.tMail;
    appContext.signInStatus = answers.status;
    appContext.baseDir = signIn->baseDir;

    Mjson mjson(ReadSettings());
    TForm1 form1(mjson);
    signIn.reset();  // the sign-in module stays loaded until the main window exists
    application.Run();
}

}  // namespace
}  // namespace tabeliks

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        tabeliks::RunProgram();
    } catch (...) {
        // Nothing is left to report to: the window is gone. The exit code stays 0.
    }
    return 0;
}
