// Printing a PDF the page hands over (jsPDF's bytes): rendered page by page with Poppler into
// a GTK print operation, so the system's print dialog shows the document as it will print.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace qv::host {

struct PrintOutcome {
  bool ok = false;
  std::string text;  // "printed", "cancelled", or what went wrong
};

// Shows the print dialog over `parent` for the PDF and prints it. A test build started with
// QV_TEST_PRINT_TO=<file> has the same print operation export its pages into that PDF file
// instead, with no dialog, so the tests can read what the print path produced.
PrintOutcome printPdfBytes(GtkWindow* parent, const std::string& pdf);

}  // namespace qv::host
