/*
 * Hands the command line to runApp, whose result is the exit status.
 */
#include "app.h"

int main(int argc, char** argv) { return qv::host::runApp(argc, argv); }
