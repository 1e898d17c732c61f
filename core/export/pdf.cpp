#include "core/export/pdf.h"

namespace qv::exporting {
namespace {

// Decodes one UTF-8 sequence at `i` (advancing it); malformed bytes decode as U+FFFD.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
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

void PdfDocument::text(double x, double y, std::string_view text, const TextStyle& style) {
  ops_.push_back(boost::json::object{
      {"op", "text"}, {"x", x}, {"y", y}, {"text", text}, {"size", style.size},
      {"bold", style.bold}, {"color", rgb(style.color)}, {"align", alignName(style.align)}});
}

void PdfDocument::line(double x1, double y1, double x2, double y2, double width, Rgb color) {
  ops_.push_back(boost::json::object{{"op", "line"}, {"x1", x1}, {"y1", y1}, {"x2", x2},
                                     {"y2", y2}, {"width", width}, {"color", rgb(color)}});
}

void PdfDocument::fillRect(double x, double y, double w, double h, Rgb fill) {
  ops_.push_back(boost::json::object{
      {"op", "rect"}, {"x", x}, {"y", y}, {"w", w}, {"h", h}, {"fill", rgb(fill)}});
}

void PdfDocument::addPage() {
  ops_.push_back(boost::json::object{{"op", "page"}});
  ++pages_;
}

double PdfDocument::heading(std::string_view title, std::string_view subtitle, double y) {
  text(kPageWidth / 2, y, title, {18, true, {0, 0, 0}, Align::Center});
  y += 7;
  if (!subtitle.empty()) {
    text(kPageWidth / 2, y, subtitle, {9, false, {100, 100, 100}, Align::Center});
    y += 8;
  }
  return y;
}

void PdfDocument::columnBand(double y) { fillRect(kLeft, y - 4, kRight - kLeft, 6, {235, 235, 235}); }

void PdfDocument::totalsBand(double y) { fillRect(kLeft, y - 4, kRight - kLeft, 6, {220, 230, 255}); }

double PdfDocument::nextLine(double y, double step, bool* pageStarted) {
  y += step;
  const bool breakPage = y > kLastLine;
  if (breakPage) {
    addPage();
    y = kFirstLine;
  }
  if (pageStarted) *pageStarted = breakPage;
  return y;
}

boost::json::object PdfDocument::model() const {
  return {{"format", "a4"}, {"orientation", "portrait"}, {"unit", "mm"}, {"ops", ops_}};
}

boost::json::object PdfDocument::takeModel() {
  boost::json::object out{{"format", "a4"}, {"orientation", "portrait"}, {"unit", "mm"}};
  out["ops"] = std::move(ops_);
  ops_ = {};
  pages_ = 1;
  return out;
}

}  // namespace qv::exporting
