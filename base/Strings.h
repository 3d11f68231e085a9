#pragma once
// String helpers on 8-bit strings, and TStringList.
#include <string>
#include <vector>

// Base of every object a TStringList can carry.
class TObject {
public:
  virtual ~TObject() = default;
};

// Folds only the letters a-z; every other byte must match exactly.
std::string UpperCaseAZ(const std::string &s);
int CompareText(const std::string &a, const std::string &b);
inline bool SameText(const std::string &a, const std::string &b) { return CompareText(a, b) == 0; }

std::string Trim(const std::string &s);
std::string IntToStr(long long v);
// printf-style formatting into a std::string.
std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The folder part of a path, with its trailing "\" or ":"; empty if none.
std::string ExtractFilePath(const std::string &path);
// The text after the last "\" or ":".
std::string ExtractFileName(const std::string &path);
// From the file name's last "." to its end; empty when it has none.
std::string ExtractFileExt(const std::string &path);

// Argument index of a command line (0: the program): blanks separate the
// arguments, a part in double quotes may hold blanks, and the quotes are
// dropped. Empty when there are fewer arguments.
std::string ParamStr(const std::string &commandLine, int index);

// A list of strings, each with an optional object that the list does not own.
class TStringList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string &operator[](int i) const;
  const std::string &Strings(int i) const { return (*this)[i]; }
  TObject *Objects(int i) const;
  int Add(const std::string &s) { return AddObject(s, nullptr); }
  int AddObject(const std::string &s, TObject *obj);
  void Delete(int i);
  void Clear() { items_.clear(); }
  int IndexOf(const std::string &s) const; // without regard to a-z case

private:
  struct Item {
    std::string text;
    TObject *object;
  };
  void Check(int i) const;
  std::vector<Item> items_;
};
