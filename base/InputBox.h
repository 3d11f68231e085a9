#pragma once
// The input box: a small modal dialog with a prompt, one edit line, OK and
// Cancel. Like the other dialogs it runs through the dialog service
// (Dialogs.h), so that a test can answer it.
#include <windows.h>

#include <string>

struct TInputQuery {
  std::string Caption, Prompt;
  std::string Value; // in: the text shown at first; out: the text typed
};

// True when the box was closed with OK (query.Value holds the text typed).
bool InputQuery(TInputQuery &query);
// The text typed, or an empty text when the box was cancelled.
std::string InputBox(const std::string &caption, const std::string &prompt,
                     const std::string &defaultValue);

// What the real box does; a box that cannot be made counts as a cancel.
bool RunInputQuery(HWND owner, TInputQuery &query);
