// A stand-in for a program the console starts: appends the command line it
// was given to a file named after itself (its own full path + ".txt"), whole
// or not at all, and ends.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string out = std::string(self) + ".txt", part = out + ".part";
  std::string line = std::string(GetCommandLineA()) + "\n";
  // Two starts close together (a slow machine) take turns, or one of them
  // would copy the file before the other's line is in it.
  HANDLE turn = CreateMutexA(nullptr, FALSE, "QvEchoCommandLineTurn");
  if (turn) WaitForSingleObject(turn, 30000);
  // Earlier lines first, so that a second start shows as a second line.
  CopyFileA(out.c_str(), part.c_str(), FALSE);
  HANDLE h = CreateFileA(part.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (turn) ReleaseMutex(turn);
    return 1;
  }
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
  bool moved = MoveFileExA(part.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (turn) ReleaseMutex(turn);
  return moved ? 0 : 1;
}
