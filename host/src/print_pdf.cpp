/*
 * Loads PDF bytes into a Poppler document and hands its pages to a GTK print operation.
 * printPdfBytes sets up the operation and runs it; during that run GTK calls drawPage for each
 * page it needs, with the document as the signal's data. The document must therefore live until
 * the run is over. Load and print errors both come back as text in the outcome.
 */
#include "print_pdf.h"

#include <poppler.h>

#include <algorithm>
#include <cstdlib>

namespace qv::host {
namespace {

// Each page scaled to fit the printable page (the documents are A4 already: scale 1).
void drawPage(GtkPrintOperation*, GtkPrintContext* context, gint number, PopplerDocument* document) {
  // Poppler and GTK both count pages from 0. The page is a new reference, released at the end.
  PopplerPage* page = poppler_document_get_page(document, number);
  if (!page) return;
  double width = 0, height = 0;
  poppler_page_get_size(page, &width, &height);
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  // The smaller ratio keeps the whole page on the paper and its proportions intact. A 612 x 792
  // page on 595 x 842 points gives min(0.97, 1.06) = 0.97.
  const double scale = std::min(gtk_print_context_get_width(context) / width,
                                gtk_print_context_get_height(context) / height);
  // The saved state keeps this page's scale from adding to later drawing on the same context.
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  poppler_page_render_for_printing(page, cr);
  cairo_restore(cr);
  g_object_unref(page);
}

}  // namespace

PrintOutcome printPdfBytes(GtkWindow* parent, const std::string& pdf) {
  GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
  GError* error = nullptr;
  PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, &error);
  // The bytes are a copy of `pdf`, and the document holds its own reference to them, so ours goes
  // on success and failure alike.
  g_bytes_unref(bytes);
  if (!document) {
    PrintOutcome failed{false, error ? error->message : "The document could not be read"};
    if (error) g_error_free(error);
    return failed;
  }

  GtkPrintOperation* operation = gtk_print_operation_new();
  gtk_print_operation_set_n_pages(operation, poppler_document_get_n_pages(document));
  // Points are Poppler's unit too, so drawPage can divide the two sizes directly.
  gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
  gtk_print_operation_set_use_full_page(operation, TRUE);
  gtk_print_operation_set_embed_page_setup(operation, TRUE);
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size_and_default_margins(setup, a4);
  gtk_print_operation_set_default_page_setup(operation, setup);
  gtk_paper_size_free(a4);
  g_object_unref(setup);
  g_signal_connect(operation, "draw-page", G_CALLBACK(drawPage), document);

  GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
#ifdef QV_TEST_HOOKS
  // The same operation and pages, written by GTK into a PDF file instead of a print job.
  if (const char* target = std::getenv("QV_TEST_PRINT_TO"); target && *target) {
    gtk_print_operation_set_export_filename(operation, target);
    action = GTK_PRINT_OPERATION_ACTION_EXPORT;
  }
#endif

  const GtkPrintOperationResult result = gtk_print_operation_run(operation, action, parent, &error);
  PrintOutcome outcome;
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    outcome = {false, error ? error->message : "Printing failed"};
    if (error) g_error_free(error);
  } else {
    // Closing the dialog is no failure: ok stays true and the text tells the two apart.
    outcome = {true, result == GTK_PRINT_OPERATION_RESULT_CANCEL ? "cancelled" : "printed"};
  }
  g_object_unref(operation);
  g_object_unref(document);
  return outcome;
}

}  // namespace qv::host
