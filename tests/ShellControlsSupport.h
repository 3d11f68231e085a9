#pragma once
// Shared by the tests of the folder tree and the file list: a form hosting
// the controls, folder fixtures and a leak probe.
#include "Application.h"
#include "FileView.h"
#include "FolderView.h"
#include "Form.h"
#include "ShellControlsTest.h"
#include "TestSupport.h"

#include <string>
#include <vector>

class TShellForm : public TForm {
public:
  TShellForm() : TForm(IDD_SHELLCONTROLS) {}
  TFolderView fvTree;
  TFileView lstviewIcons;

protected:
  void OnInit() override {
    fvTree.Attach(*this, IDC_TREE);
    lstviewIcons.Attach(*this, IDC_FILES);
  }
};

// Entries of a folder in the order the file system lists them ("." and ".." left out).
struct TListing {
  std::vector<std::string> folders, files;
};
TListing ListFolder(const std::string &folder);

void MakeFolder(const std::string &path);
void MakeFile(const std::string &path, DWORD attributes = FILE_ATTRIBUTE_NORMAL);

// The highest slot of the system's window-object table that a new icon takes:
// it climbs with every icon handle left alive.
int IconHandleHighWater();

// The colours of one image of a list, drawn on white.
std::vector<COLORREF> ImagePixels(HIMAGELIST list, int index);
