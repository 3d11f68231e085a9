/*
 * Turns failure codes into sentences: system error codes through FormatMessageA, and ShellExecute
 * results through a fixed table, with a general sentence that shows the number for any other code.
 */
#include "SystemErrors.h"

#include "Strings.h"

#include <windows.h>
#include <shellapi.h>

std::string SystemMessage(unsigned long code) {
  // The buffer starts empty, so a failed FormatMessageA yields ""; Trim then removes the line
  // break that system texts end with.
  char buf[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                 sizeof buf, nullptr);
  return Trim(buf);
}

std::string ShellExecuteMessage(long long result) {
  static const struct {
    long long code;
    const char *text;
  } kTexts[] = {
      {0, "The system is out of memory or resources."},
      {ERROR_FILE_NOT_FOUND, "The file was not found."},
      {ERROR_PATH_NOT_FOUND, "The path was not found."},
      {ERROR_BAD_FORMAT, "The file is not a program that Windows can run."},
      {SE_ERR_ACCESSDENIED, "Access to the file was denied."},
      {SE_ERR_OOM, "There was not enough memory to start it."},
      {SE_ERR_SHARE, "A sharing violation occurred."},
      {SE_ERR_ASSOCINCOMPLETE, "The file name association is incomplete or not valid."},
      {SE_ERR_DDETIMEOUT, "The request to the program timed out."},
      {SE_ERR_DDEFAIL, "The request to the program failed."},
      {SE_ERR_DDEBUSY, "The program was busy with other requests."},
      {SE_ERR_NOASSOC, "No program is associated with this kind of file."},
      {SE_ERR_DLLNOTFOUND, "A library the program needs was not found."},
  };
  // This is a linear search over the table; any code not listed, such as 42, falls through to the
  // numbered sentence.
  for (const auto &t : kTexts)
    if (t.code == result) return t.text;
  return Format("The shell could not start it (code %lld).", result);
}
