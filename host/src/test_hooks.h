// Switches only the end-to-end tests need, compiled into the test build of the program
// (quovane_test_host, QV_TEST_HOOKS) and never into the program users run:
//   QV_PROGRAM_PATH  stands in for the program file's path, so the data directory (its
//                    folder's data/) lies in a temporary folder while the resolution rules
//                    stay those of a real start;
//   QV_TEST_SCRIPT   names a script injected into every page, whose console lines the
//                    program writes to its output (tests/e2e/lib/host.mjs reads them);
//   QV_TEST_PRINT_TO names a PDF file that printing writes its pages into instead of showing
//                    the print dialog (print_pdf.cpp).
#pragma once
#include <memory>
#include <string>

#include "platform.h"

namespace qv::host::test_hooks {

// `system` with the program path taken from QV_PROGRAM_PATH when it is set.
std::unique_ptr<Platform> withProgramPathOverride(std::unique_ptr<Platform> system);

// The text of the QV_TEST_SCRIPT file; empty when unset.
std::string pageScript();

}  // namespace qv::host::test_hooks
