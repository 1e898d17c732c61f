// PDFs as draw-lists: the core lays out every page (A4 portrait, millimetres from the top
// left, standard Helvetica) and the page's PDF writer only replays the list. The page
// conventions of the Accounts area live here so every statement looks the same.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace qv::exporting {

// Currency signs spelled out (₹ → "Rs.", € → "EUR", £ → "GBP", ¥ → "JPY", ₩ → "KRW"), then
// every character outside U+0000–U+00FF replaced by "?": the standard fonts are Latin-1.
std::string pdfSafeText(std::string_view text);

// The first `count` characters (code points) of a UTF-8 text; a cut never splits one.
std::string firstCharacters(std::string_view text, size_t count);

// Width in millimetres of `text` (pdfSafeText output) in standard Helvetica at `size` points.
double textWidth(std::string_view text, double size, bool bold = false);

// `text` broken at spaces into lines no wider than `width` mm (a word wider than a line is
// cut where it must be); line breaks in the text are kept. An empty text gives no lines.
std::vector<std::string> wrapText(std::string_view text, double width, double size, bool bold = false);

struct Rgb {
  int r = 0, g = 0, b = 0;
};

enum class Align { Left, Center, Right };

struct TextStyle {
  double size = 8.5;
  bool bold = false;
  Rgb color{60, 60, 60};
  Align align = Align::Left;
};

// The draw-list model:
//   { "format": "a4", "orientation": "portrait", "unit": "mm",
//     "ops": [ {"op":"text","x","y","text","size","bold","color":[r,g,b],"align"},
//              {"op":"line","x1","y1","x2","y2","width","color"},
//              {"op":"rect","x","y","w","h","fill":[r,g,b]},
//              {"op":"page"} ] }
// Long documents (a year's billing report runs to a thousand pages) are written instead as
// each page's PDF content stream (`writePageContents`), which the page's PDF writer takes as
// it is: no object per drawn string on either side.
class PdfDocument {
 public:
  static constexpr double kPageWidth = 210;
  static constexpr double kLeft = 14, kRight = 196;  // the column band's edges
  static constexpr double kLastLine = 270;             // a line below this starts a new page
  static constexpr double kFirstLine = 20;             // where a new page starts

  // Text is drawn as given: pass names, addresses and narrations through `pdfSafeText`.
  void text(double x, double y, std::string_view text, const TextStyle& style = {});
  void line(double x1, double y1, double x2, double y2, double width = 0.2, Rgb color = {0, 0, 0});
  void fillRect(double x, double y, double w, double h, Rgb fill);
  void addPage();

  // Title (18 pt bold, centred at x 105) and its grey 9 pt subtitle; returns the next y.
  double heading(std::string_view title, std::string_view subtitle, double y = kFirstLine);
  // The light grey column band from 4 mm above the text line y.
  void columnBand(double y);
  // The light blue totals band from 4 mm above the text line y.
  void totalsBand(double y);
  // The y of the next line `step` below y, starting a new page when it would fall below
  // the last line; `pageStarted` tells the caller to redraw its column heads.
  double nextLine(double y, double step, bool* pageStarted = nullptr);

  int pageCount() const { return pages_; }
  boost::json::object model() const;
  // The model, after which the document is empty.
  boost::json::object takeModel();

  // Each page's content stream, appended to `out` one after another; answers their lengths.
  // Text is placed and aligned with the Helvetica widths of `textWidth`, in the fonts the
  // writer names /F1 (Helvetica) and /F2 (Helvetica-Bold); line breaks in a text start new
  // lines 1.15 × its size below, as the draw-list's replay draws them. The streams are ASCII:
  // text is encoded as WinAnsi (Latin-1 plus "—", "–", "€", curly quotes and a few more; "?"
  // for other characters) with bytes outside printable ASCII as octal escapes.
  std::vector<size_t> writePageContents(std::string& out) const;

 private:
  struct Op {
    enum class Kind { Text, Line, Rect, Page } kind;
    double a = 0, b = 0, c = 0, d = 0, width = 0;  // x, y (text); x1, y1, x2, y2 (line); x, y, w, h (rect)
    TextStyle style;                              // text
    Rgb color;                                    // line and rect
    std::string text;
  };
  std::vector<Op> ops_;
  int pages_ = 1;
};

}  // namespace qv::exporting
