// The desktop program: builds the window and web view, serves the embedded UI under the
// program's own scheme, and connects the page's command channel to the host commands.
#pragma once

namespace qv::host {

// Runs the program until its window is closed; the process exit code.
int runApp(int argc, char** argv);

}  // namespace qv::host
