#pragma once
// The desktop program: the window with its webview, the app:// asset scheme, the command bridge
// and the link opener. The only code of the program that knows GTK and WebKit.

namespace korvane::shell {

// Builds and runs the program until its window is closed. Options: --automation (tests only: lets
// WebKitWebDriver drive the window). Start-up failures end the process with a message on standard
// error.
int run_application(int argc, char** argv);

}  // namespace korvane::shell
