// Input quoted in a message: a bad line of a table or a member name can be of any length
// and hold any bytes, and the message goes to the terminal and into a message box.
#pragma once

#include <cstddef>
#include <iostream>
#include <string>

namespace tdx {

inline constexpr size_t kQuotedInputLimit = 60;

// `text` safe to show on a terminal: every control character (ESC, BEL, a line break in
// a file name...) is written as \xNN, so nothing read from a file or the command line can
// move the cursor, change colours or ring the bell. Other bytes, UTF-8 too, stay as they are.
inline std::string PrintableText(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// At most the first kQuotedInputLimit bytes of `text` (cut before a partial UTF-8
// character), followed by "..." when something was cut; control characters escaped as
// PrintableText does.
inline std::string QuotedInput(const std::string& text) {
  size_t n = text.size();
  bool cut = false;
  if (n > kQuotedInputLimit) {
    n = kQuotedInputLimit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    cut = true;
  }
  std::string out = PrintableText(text.substr(0, n));
  if (cut) out += "...";
  return out;
}

// "tandrix: MESSAGE" on standard error, made printable.
inline void PrintMessage(const std::string& message) {
  std::cerr << "tandrix: " << PrintableText(message) << "\n";
}

}  // namespace tdx
