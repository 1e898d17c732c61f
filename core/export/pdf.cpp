/*
 * Records drawing operations for A4 portrait pages and turns the list into either a JSON model or
 * PDF page content streams. Callers work in millimetres with y growing downwards from the top; the
 * drawing calls append to ops_, and model or writePageContents later walks that list in order, so
 * later operations paint over earlier ones. Measuring, wrapping and the PDF string encoding share
 * one UTF-8 decoder, which turns malformed bytes into U+FFFD instead of failing. The width tables
 * drive both wrapping and the placing of centred and right-aligned text.
 */
#include "core/export/pdf.h"

#include <algorithm>
#include <cmath>

namespace qv::exporting {
namespace {

// Decodes one UTF-8 sequence at `i` (advancing it); malformed bytes decode as U+FFFD.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  // The top bits of the lead byte give the number of bytes that follow; a stray continuation byte
  // or a lead of 0xF8 and above gives -1.
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || i + extra >= s.size()) {
    // Only one byte is skipped, so decoding resumes at the next byte, and a caller's loop still
    // moves forward on bad input.
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for 1, 2 or 3 more bytes. E2
  // 82 B9 starts as 2, becomes 0x82, then 0x20B9.
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else {  // only U+0080–U+00FF reach here
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Advance widths of U+0020–U+00FF in thousandths of the font size (the metrics the page's PDF
// writer uses for the standard fonts).
constexpr unsigned short kHelvetica[224] = {
    280, 280, 350, 550, 550, 890, 660, 190, 330, 330, 390, 580, 280, 330, 280, 280,
    550, 550, 550, 550, 550, 550, 550, 550, 550, 550, 280, 280, 580, 580, 580, 550,
    1010, 660, 660, 720, 720, 660, 610, 780, 720, 280, 500, 660, 550, 830, 720, 780,
    660, 780, 720, 660, 610, 720, 660, 940, 660, 660, 610, 280, 280, 280, 470, 550,
    330, 550, 550, 500, 550, 550, 280, 550, 550, 220, 220, 500, 220, 830, 550, 550,
    550, 550, 330, 500, 280, 550, 500, 720, 500, 500, 500, 330, 260, 330, 580, 530,
    530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530,
    530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530, 530,
    530, 330, 550, 550, 550, 550, 530, 550, 330, 730, 370, 550, 580, 530, 730, 330,
    400, 580, 530, 530, 330, 550, 530, 280, 330, 530, 360, 550, 530, 530, 530, 610,
    660, 660, 660, 660, 660, 660, 1000, 720, 660, 660, 660, 660, 280, 280, 280, 280,
    530, 720, 780, 780, 780, 780, 780, 530, 780, 720, 720, 720, 720, 530, 530, 610,
    550, 550, 550, 550, 550, 550, 890, 500, 550, 550, 550, 550, 280, 280, 280, 280,
    530, 550, 550, 550, 550, 550, 550, 580, 610, 550, 550, 550, 550, 530, 530, 500,
};
constexpr unsigned short kHelveticaBold[224] = {
    280, 330, 470, 550, 550, 890, 720, 240, 330, 330, 390, 580, 280, 330, 280, 280,
    550, 550, 550, 550, 550, 550, 550, 550, 550, 550, 330, 330, 580, 580, 580, 610,
    970, 720, 720, 720, 720, 660, 610, 780, 720, 280, 550, 720, 610, 830, 720, 780,
    660, 780, 720, 660, 610, 720, 660, 940, 660, 660, 610, 330, 280, 330, 580, 550,
    330, 550, 610, 550, 610, 550, 330, 610, 610, 280, 280, 550, 280, 890, 610, 610,
    610, 610, 390, 550, 330, 610, 550, 780, 550, 550, 500, 390, 280, 390, 580, 560,
    560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560,
    560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560, 560,
    560, 330, 550, 550, 550, 550, 560, 550, 330, 730, 370, 550, 580, 560, 730, 330,
    400, 580, 560, 560, 330, 610, 550, 280, 330, 560, 360, 550, 560, 560, 560, 610,
    720, 720, 720, 720, 720, 720, 1000, 720, 660, 660, 660, 660, 280, 280, 280, 280,
    560, 720, 780, 780, 780, 780, 780, 560, 780, 720, 720, 720, 720, 560, 560, 610,
    550, 550, 550, 550, 550, 550, 890, 550, 550, 550, 550, 550, 280, 280, 280, 280,
    560, 610, 610, 610, 610, 610, 610, 580, 610, 610, 610, 610, 610, 560, 560, 550,
};

boost::json::array rgb(Rgb c) { return {c.r, c.g, c.b}; }

const char* alignName(Align a) {
  return a == Align::Center ? "center" : a == Align::Right ? "right" : "left";
}

}  // namespace

std::string pdfSafeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = nextCodePoint(text, i);
    switch (cp) {
      case U'\u20B9': out += "Rs."; break;
      case U'\u20AC': out += "EUR"; break;
      case U'\u00A3': out += "GBP"; break;
      case U'\u00A5': out += "JPY"; break;
      case U'\u20A9': out += "KRW"; break;
      default:
        if (cp <= 0xFF) appendUtf8(out, cp);
        else if (cp > 0xFFFF) out += "??";  // one per UTF-16 unit, as the page counts characters
        else out += '?';
    }
  }
  return out;
}

std::string firstCharacters(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t n = 0; i < text.size() && n < count; ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(text.substr(0, i));
}

double textWidth(std::string_view text, double size, bool bold) {
  const auto& widths = bold ? kHelveticaBold : kHelvetica;
  double units = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = nextCodePoint(text, i);
    // Entry 0 of both tables is the space, so a character sits at its code point minus 0x20: "A"
    // is at 33, 660 regular and 720 bold. Characters outside the tables are measured as "?".
    units += cp >= 0x20 && cp <= 0xFF ? widths[cp - 0x20] : widths['?' - 0x20];
  }
  // Thousandths of the font size become points, then millimetres at 72 points to 25.4 mm: a bold
  // "A" at size 18 is 720 / 1000 * 18 = 12.96 points, or 4.572 mm.
  return units / 1000 * size * 25.4 / 72;
}

std::vector<std::string> wrapText(std::string_view text, double width, double size, bool bold) {
  std::vector<std::string> lines;
  const auto fits = [&](std::string_view line) { return textWidth(line, size, bold) <= width; };
  size_t start = 0;
  // Empty text gives no lines at all, while a trailing line feed gives a last empty line, because
  // start may equal the size for one more round.
  while (start <= text.size() && !text.empty()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string_view paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      const size_t space = std::min(paragraph.find(' ', i), paragraph.size());
      const std::string_view word = paragraph.substr(i, space - i);
      const std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      if (fits(candidate)) {
        line = candidate;
      } else {
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
        // A word wider than the line is cut at the last character that fits.
        std::string_view rest = word;
        while (!fits(rest)) {
          size_t cut = 0;
          for (size_t k = 0; k < rest.size();) {
            size_t next = k;
            nextCodePoint(rest, next);
            if (!fits(rest.substr(0, next))) break;
            cut = k = next;
          }
          if (cut == 0) cut = 1;
          lines.emplace_back(rest.substr(0, cut));
          rest.remove_prefix(cut);
        }
        // The tail of a cut word becomes the current line, so the following words can still join
        // it.
        line = std::string(rest);
      }
      i = space + 1;
    }
    // Pushed even when empty, which keeps blank lines between paragraphs.
    lines.push_back(std::move(line));
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

void PdfDocument::text(double x, double y, std::string_view text, const TextStyle& style) {
  // The operation is filled by position: a and b hold the point, c and d a second point or a size,
  // and unused slots stay zero or default.
  ops_.push_back({Op::Kind::Text, x, y, 0, 0, 0, style, {}, std::string(text)});
}

void PdfDocument::line(double x1, double y1, double x2, double y2, double width, Rgb color) {
  ops_.push_back({Op::Kind::Line, x1, y1, x2, y2, width, {}, color, {}});
}

void PdfDocument::fillRect(double x, double y, double w, double h, Rgb fill) {
  ops_.push_back({Op::Kind::Rect, x, y, w, h, 0, {}, fill, {}});
}

void PdfDocument::addPage() {
  ops_.push_back({Op::Kind::Page, 0, 0, 0, 0, 0, {}, {}, {}});
  ++pages_;
}

// Returns the y for whatever follows: 7 mm below the title, or 15 mm when a subtitle is drawn.
double PdfDocument::heading(std::string_view title, std::string_view subtitle, double y) {
  text(kPageWidth / 2, y, title, {18, true, {0, 0, 0}, Align::Center});
  y += 7;
  if (!subtitle.empty()) {
    text(kPageWidth / 2, y, subtitle, {9, false, {100, 100, 100}, Align::Center});
    y += 8;
  }
  return y;
}

// The band spans from 4 mm above y to 2 mm below it, around a text baseline at y. It has to be
// drawn before the row's text, or it would cover it.
void PdfDocument::columnBand(double y) { fillRect(kLeft, y - 4, kRight - kLeft, 6, {235, 235, 235}); }

void PdfDocument::totalsBand(double y) { fillRect(kLeft, y - 4, kRight - kLeft, 6, {220, 230, 255}); }

double PdfDocument::nextLine(double y, double step, bool* pageStarted) {
  y += step;
  // A line exactly at kLastLine still fits on the page; beyond it the step is dropped and y
  // restarts at kFirstLine.
  const bool breakPage = y > kLastLine;
  if (breakPage) {
    addPage();
    y = kFirstLine;
  }
  if (pageStarted) *pageStarted = breakPage;
  return y;
}

boost::json::object PdfDocument::model() const {
  boost::json::array ops;
  ops.reserve(ops_.size());
  for (const auto& op : ops_) {
    switch (op.kind) {
      case Op::Kind::Text:
        ops.push_back(boost::json::object{{"op", "text"}, {"x", op.a}, {"y", op.b}, {"text", op.text},
                                          {"size", op.style.size}, {"bold", op.style.bold},
                                          {"color", rgb(op.style.color)}, {"align", alignName(op.style.align)}});
        break;
      case Op::Kind::Line:
        ops.push_back(boost::json::object{{"op", "line"}, {"x1", op.a}, {"y1", op.b}, {"x2", op.c},
                                          {"y2", op.d}, {"width", op.width}, {"color", rgb(op.color)}});
        break;
      case Op::Kind::Rect:
        ops.push_back(boost::json::object{
            {"op", "rect"}, {"x", op.a}, {"y", op.b}, {"w", op.c}, {"h", op.d}, {"fill", rgb(op.color)}});
        break;
      case Op::Kind::Page: ops.push_back(boost::json::object{{"op", "page"}}); break;
    }
  }
  return {{"format", "a4"}, {"orientation", "portrait"}, {"unit", "mm"}, {"ops", std::move(ops)}};
}

boost::json::object PdfDocument::takeModel() {
  // The copy is built before the list is cleared; resetting the count to 1 leaves the object ready
  // for a new document.
  auto out = model();
  ops_.clear();
  pages_ = 1;
  return out;
}

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kPageHeight = 297;  // A4 portrait, in mm
constexpr double kLineHeightFactor = 1.15;

// A number with two decimals (no exponent, no "-0.00"): enough for points and colours.
void appendNumber(std::string& out, double value) {
  // Rounding to whole hundredths first means a tiny negative such as -0.001 becomes 0 and gets no
  // sign.
  long long hundredths = std::llround(value * 100);
  if (hundredths < 0) {
    out += '-';
    hundredths = -hundredths;
  }
  out += std::to_string(hundredths / 100);
  const int rest = static_cast<int>(hundredths % 100);
  if (rest != 0) {
    out += '.';
    out += char('0' + rest / 10);
    if (rest % 10 != 0) out += char('0' + rest % 10);
  }
}

void appendColour(std::string& out, Rgb c, std::string_view op) {
  for (const int part : {c.r, c.g, c.b}) {
    appendNumber(out, part / 255.0);
    out += ' ';
  }
  out += op;
}

// The characters the fonts' WinAnsi encoding adds to Latin-1, at 0x80–0x9F ("—" is 0x97), as
// the draw-list's replay encodes them.
unsigned winAnsiByte(char32_t cp) {
  static constexpr char32_t kHigh[32] = {
      0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
      0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
  if (cp <= 0xFF) return static_cast<unsigned>(cp);
  // The zeros in the table mark codes without a character and cannot match, since cp is above 0xFF
  // here.
  for (unsigned k = 0; k < 32; ++k) {
    if (kHigh[k] == cp) return 0x80 + k;
  }
  return '?';
}

// One line of text as a PDF string: each character as its WinAnsi byte ("?" when it has none),
// the string's own delimiters escaped, everything outside printable ASCII as an octal escape.
void appendPdfString(std::string& out, std::string_view line) {
  out += '(';
  for (size_t i = 0; i < line.size();) {
    const unsigned byte = winAnsiByte(nextCodePoint(line, i));
    if (byte == '(' || byte == ')' || byte == '\\') {
      out += '\\';
      out += char(byte);
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += char(byte);
    } else {
      out += '\\';
      // Three octal digits are written each time, so a digit that follows in the text is not read
      // as part of the escape: 0xE9 becomes \351.
      out += char('0' + (byte >> 6));
      out += char('0' + ((byte >> 3) & 7));
      out += char('0' + (byte & 7));
    }
  }
  out += ')';
}

// The lines of a text as the replay splits them: at CR LF, CR or LF.
std::vector<std::string_view> textLines(std::string_view text) {
  // The views point into the given text, which has to outlive them. Empty text gives one empty
  // line.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

// Appends the streams of all pages back to back and returns the byte length of each, so a caller
// can cut them apart. The output may already hold other bytes, so lengths are measured from its
// size on entry.
std::vector<size_t> PdfDocument::writePageContents(std::string& out) const {
  std::vector<size_t> lengths;
  size_t pageStart = out.size();
  const auto x = [&](double mm) { appendNumber(out, mm * kPointsPerMm); };
  // PDF counts y upwards from the bottom edge, so the distance is taken from the page height: 297
  // mm becomes 0.
  const auto y = [&](double mm) { appendNumber(out, (kPageHeight - mm) * kPointsPerMm); };
  for (const auto& op : ops_) {
    switch (op.kind) {
      case Op::Kind::Text: {
        const auto& style = op.style;
        double lineY = op.b;
        for (const auto line : textLines(op.text)) {
          double left = op.a;
          if (style.align != Align::Left) {
            const double width = textWidth(line, style.size, style.bold);
            // Td sets where the text starts, so right alignment moves left by the full width and
            // centring by half.
            left -= style.align == Align::Right ? width : width / 2;
          }
          // F1 and F2 must be defined in the page's font resources. Each line gets its own BT and
          // ET, so Td counts from the page origin and not from the previous line.
          out += style.bold ? "BT /F2 " : "BT /F1 ";
          appendNumber(out, style.size);
          out += " Tf ";
          appendColour(out, style.color, "rg ");
          x(left);
          out += ' ';
          y(lineY);
          out += " Td ";
          appendPdfString(out, line);
          out += " Tj ET\n";
          // The step is in points and converted back to mm: size 10 gives 11.5 points, about 4.06
          // mm.
          lineY += style.size * kLineHeightFactor / kPointsPerMm;
        }
        break;
      }
      case Op::Kind::Line:
        appendNumber(out, op.width * kPointsPerMm);
        out += " w ";
        appendColour(out, op.color, "RG ");
        x(op.a);
        out += ' ';
        y(op.b);
        out += " m ";
        x(op.c);
        out += ' ';
        y(op.d);
        out += " l S\n";
        break;
      case Op::Kind::Rect:
        appendColour(out, op.color, "rg ");
        x(op.a);
        out += ' ';
        // The re operator takes the lower-left corner, which is the top edge plus the height
        // before the flip.
        y(op.b + op.d);
        out += ' ';
        appendNumber(out, op.c * kPointsPerMm);
        out += ' ';
        appendNumber(out, op.d * kPointsPerMm);
        out += " re f\n";
        break;
      case Op::Kind::Page:
        lengths.push_back(out.size() - pageStart);
        pageStart = out.size();
        break;
    }
  }
  // No operation closes the last page, so its length is added here; an empty document still yields
  // one length of 0.
  lengths.push_back(out.size() - pageStart);
  return lengths;
}

}  // namespace qv::exporting
