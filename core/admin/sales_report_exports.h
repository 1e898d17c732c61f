// The Reports view's six files: the billing report (Overview), the product analysis (Products)
// and the customer ledger (Ledger), each as a PDF draw-list and as an XLSX workbook model.
// They ignore the search: a period's whole figures, or every customer.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>

#include "core/admin/sales_reports.h"
#include "core/export/pdf.h"

namespace qv::admin::reports {

enum class ReportFile { Billing, Products, Ledger };
enum class FileFormat { Pdf, Xlsx };

struct ExportRequest {
  ReportFile file = ReportFile::Billing;
  FileFormat format = FileFormat::Pdf;
  Period period = Period::Week;  // Billing and Products
  std::string generated;         // the current local date and time as the user's locale writes it
};

// {fileName, pdf: draw-list} or {fileName, sheets: workbook model}.
boost::json::object buildExport(const SalesSnapshot& snapshot, const ExportRequest& request,
                                const platform::Clock& clock);
// The PDF of a request as the document itself (the facade writes its pages' contents).
exporting::PdfDocument buildPdf(const SalesSnapshot& snapshot, const ExportRequest& request,
                                const platform::Clock& clock);

// Each document on its own.
exporting::PdfDocument billingReportPdf(const SalesSnapshot& s, Period period, std::string_view generated,
                                     const platform::Clock& clock);
boost::json::array billingReportWorkbook(const SalesSnapshot& s, Period period, const platform::Clock& clock);
exporting::PdfDocument productReportPdf(const SalesSnapshot& s, Period period, std::string_view generated,
                                     const platform::Clock& clock);
boost::json::array productReportWorkbook(const SalesSnapshot& s, Period period, const platform::Clock& clock);
exporting::PdfDocument customerLedgerPdf(const SalesSnapshot& s, std::string_view generated);
boost::json::array customerLedgerWorkbook(const SalesSnapshot& s);

// "billing-report-week.pdf", "product-report-year.xlsx", "customer-ledger-2026-01-14.pdf" (the
// ledger by the UTC date).
std::string exportFileName(const ExportRequest& request, const platform::Clock& clock);

}  // namespace qv::admin::reports
