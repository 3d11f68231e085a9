/*
 * String helpers for 8-bit text: case folding of a-z only, trimming, command-line splitting,
 * printf-style formatting and path splitting at "\" or ":". TStringList stores text with an
 * unowned object per item and checks every index it is given, raising EListError when one is out
 * of range.
 */
#include "Strings.h"
#include "Exceptions.h"

#include <cstdarg>
#include <cstdio>

// Bytes outside a-z, including those above 127, pass through unchanged.
std::string UpperCaseAZ(const std::string &s) {
  std::string r = s;
  for (char &c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// The result is the sign of std::string::compare on the folded copies; for example, "abc" against
// "ABD" is negative.
int CompareText(const std::string &a, const std::string &b) {
  const std::string ua = UpperCaseAZ(a), ub = UpperCaseAZ(b);
  return ua.compare(ub);
}

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string ParamStr(const std::string &commandLine, int index) {
  size_t i = 0, n = commandLine.size();
  for (int k = 0;; ++k) {
    while (i < n && static_cast<unsigned char>(commandLine[i]) <= ' ') ++i;
    if (i >= n) return "";
    std::string arg;
    bool quoted = false;
    // Each quote toggles quoted, so "a b"c yields the single argument a bc, and an unclosed quote
    // runs to the end of the line.
    for (; i < n && (quoted || static_cast<unsigned char>(commandLine[i]) > ' '); ++i) {
      if (commandLine[i] == '"')
        quoted = !quoted;
      else
        arg += commandLine[i];
    }
    if (k == index) return arg;
  }
}

std::string IntToStr(long long v) { return std::to_string(v); }

std::string Format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  va_copy(copy, ap);
  // The first pass only measures the output, working on a copy because a va_list cannot be reused
  // after vsnprintf; a negative n, which signals an encoding error, yields an empty string.
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string r(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // size + 1 leaves room for the NUL that vsnprintf writes, which std::string keeps one past its
  // size.
  if (n > 0) std::vsnprintf(&r[0], r.size() + 1, fmt, ap);
  va_end(ap);
  return r;
}

static size_t LastDelimiter(const std::string &path) {
  return path.find_last_of("\\:");
}

std::string ExtractFilePath(const std::string &path) {
  size_t p = LastDelimiter(path);
  // Examples: "C:file.txt" gives "C:" and "dir\a.txt" gives "dir\".
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string &path) {
  size_t p = LastDelimiter(path);
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string &path) {
  std::string name = ExtractFileName(path);
  // The extension is searched only in the file name, so dots in folder names are ignored:
  // "a.tar.gz" gives ".gz" and ".profile" gives ".profile".
  size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

void TStringList::Check(int i) const {
  if (i < 0 || i >= Count()) throw EListError(Format("List index out of bounds (%d)", i));
}

const std::string &TStringList::operator[](int i) const {
  Check(i);
  return items_[static_cast<size_t>(i)].text;
}

TObject *TStringList::Objects(int i) const {
  Check(i);
  return items_[static_cast<size_t>(i)].object;
}

int TStringList::AddObject(const std::string &s, TObject *obj) {
  items_.push_back({s, obj});
  return Count() - 1;
}

void TStringList::Delete(int i) {
  Check(i);
  items_.erase(items_.begin() + i);
}

int TStringList::IndexOf(const std::string &s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<size_t>(i)].text, s)) return i;
  return -1;
}
