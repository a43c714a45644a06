// Process entry of the desktop program.
#include "shell/application.hpp"

int main(int argc, char** argv) { return korvane::shell::run_application(argc, argv); }
