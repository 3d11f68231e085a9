// Benchmark of the uninstaller with many users: each user as the console
// leaves one (a few settings and an allowed program in the policy file, a
// profile-list entry, a profile folder with its user.dat), then
// QuorvUninstall.exe started on a product folder, its button pressed, timed
// from the click until its final notice; what is left is counted after it.
//   qvuninstallbench [keep] [users...]   (default: 1000 and 10000 users;
//       keep: with the box that deletes the profile folders cleared)
#include "HVRegistry.h"
#include "Lockdown.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "ProcessSupport.h"
#include "UserSettings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
const char kProduct[] = "C:\\Program Files\\Quorvane";
const int kCmdUninstall = 1001, kChkDeleteFolders = 1002;
bool keepFolders = false;

void WriteFile(const std::string &path, const std::string &bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

bool MakeUsers(int count) {
  DeleteFileA(PolicyFileName.c_str());
  LoadPolicyFile();
  std::string profiles = WindowsDirectory() + "Profiles";
  CreateDirectoryA(profiles.c_str(), nullptr);
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "User%05d", i);
    reg.CreateKey(UsersKeyName + "\\" + name);
    TUser user(name);
    user.SetNoRun(1);
    user.SetRestrictRun(1);
    user.AddAllowedApp("notepad.exe");
    std::string folder = profiles + "\\" + name;
    user.SetDesktopFolder(folder + "\\Desktop");
    reg.OpenKey(std::string(kProfileListKey) + "\\" + name, true);
    reg.WriteString(kProfileImagePath, folder);
    reg.CloseKey();
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteFile(folder + "\\user.dat", std::string(8192, 'u'));
  }
  TurnOn();
  if (UnloadPolicyFile()) return true;
  std::printf("could not write the policy file: %s\n", PolicyErrorText().c_str());
  return false;
}

bool MakeProduct() {
  CreateDirectoryA("C:\\Program Files", nullptr);
  CreateDirectoryA(kProduct, nullptr);
  for (const char *f : {"Quorv.exe", "QVTray.exe", "QuorvUninstall.exe"})
    if (!CopyFileA((ProgramFolder() + f).c_str(), (std::string(kProduct) + "\\" + f).c_str(), FALSE))
      return false;
  return true;
}

int UsersLeft() {
  TPolicyFile file;
  TUsers users;
  return users.Count();
}

int FoldersLeft(int count) {
  int left = 0;
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "User%05d", i);
    if (FolderExists(WindowsDirectory() + "Profiles\\" + name)) ++left;
  }
  return left;
}

// Seconds from the click until the final notice, or -1; the text of any other
// box the uninstaller showed goes to other.
double TimeUninstall(std::string &other) {
  TProcess p;
  std::string product = kProduct;
  if (!p.Start("\"" + product + "\\QuorvUninstall.exe\" \"" + product + "\"", "C:\\")) return -1;
  HWND dialog = nullptr;
  for (double t0 = Seconds(); !dialog && Seconds() - t0 < 60; Sleep(20))
    for (HWND w : FindWindows(p.pi.dwProcessId, "Uninstall Quorvane", "#32770"))
      if (GetDlgItem(w, kCmdUninstall)) dialog = w;
  if (!dialog) return -1;
  if (keepFolders) SendDlgItemMessageA(dialog, kChkDeleteFolders, BM_SETCHECK, BST_UNCHECKED, 0);
  double t0 = Seconds();
  PostMessageA(GetDlgItem(dialog, kCmdUninstall), BM_CLICK, 0, 0);
  double took = -1;
  while (took < 0 && Seconds() - t0 < 1200) {
    std::vector<HWND> boxes = FindWindows(p.pi.dwProcessId, "Uninstall Quorvane", "#32770");
    for (HWND w : FindWindows(p.pi.dwProcessId, "Warning", "#32770")) boxes.push_back(w);
    for (HWND w : boxes) {
      if (w == dialog) continue;
      std::string text = ChildText(w, 65535);
      if (text.empty()) continue;
      if (text.find("uninstalled") != std::string::npos) took = Seconds() - t0;
      else other = text;
      PostMessageA(GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
      break;
    }
    Sleep(20);
  }
  if (!p.WaitExit(60000)) p.Kill();
  return took;
}
} // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0); // each figure as soon as it is known
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "keep")
      keepFolders = true;
    else
      sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};
  InitPolicyNames(ProgramFolder() + "qvuninstallbench.exe", WindowsDirectory());
  for (int users : sizes) {
    double s0 = Seconds();
    if (!MakeUsers(users) || !MakeProduct()) {
      std::printf("could not make %d users and the product folder\n", users);
      return 1;
    }
    std::printf("users: %d (made in %.1f s)%s\n", users, Seconds() - s0,
                keepFolders ? ", the profile folders kept" : "");
    std::string other;
    double took = TimeUninstall(other);
    if (!other.empty()) std::printf("  the uninstaller also said: %s\n", other.c_str());
    if (took < 0) {
      std::printf("  the uninstaller showed no final notice\n");
      return 1;
    }
    std::printf("  U  the uninstaller, from the click until its notice: %.1f s (target: at most 120 s)\n",
                took);
    std::printf("  left: %d users in the file, %d profile folders\n", UsersLeft(), FoldersLeft(users));
  }
  return 0;
}
