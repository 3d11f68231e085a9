#pragma once
// Reading a shortcut file back for a test, with the shell's link object
// directly (COM must be initialised on the thread).
#include "TestSupport.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <string>

// What a shortcut file holds, read with the shell's link object directly.
struct TLinkContents {
  HRESULT loaded = E_FAIL;
  std::string path, arguments, workingDir, description, iconFile;
  int iconIndex = -1;
  WORD hotKey = 0xFFFF;
  int showCmd = -1;
  DWORD linkFlags = 0; // the file's own flags: 0x40 = an icon location is stored
};

inline TLinkContents ReadLink(const std::string &file) {
  TLinkContents c;
  IShellLinkA *link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void **>(&link))))
    return c;
  IPersistFile *pf = nullptr;
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&pf));
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
  c.loaded = pf->Load(wide, STGM_READ);
  if (SUCCEEDED(c.loaded)) {
    char buf[1024] = "";
    link->GetPath(buf, sizeof buf, nullptr, 0);
    c.path = buf;
    buf[0] = 0;
    link->GetArguments(buf, sizeof buf);
    c.arguments = buf;
    buf[0] = 0;
    link->GetWorkingDirectory(buf, sizeof buf);
    c.workingDir = buf;
    buf[0] = 0;
    link->GetDescription(buf, sizeof buf);
    c.description = buf;
    buf[0] = 0;
    link->GetIconLocation(buf, sizeof buf, &c.iconIndex);
    c.iconFile = buf;
    link->GetHotkey(&c.hotKey);
    link->GetShowCmd(&c.showCmd);
  }
  pf->Release();
  link->Release();
  std::string bytes = ReadFileBytes(file);
  if (bytes.size() >= 24) memcpy(&c.linkFlags, bytes.data() + 20, 4);
  return c;
}

