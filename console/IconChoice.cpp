#include "IconChoice.h"

#include "Dialogs.h"
#include "FileDialogs.h"
#include "Paths.h"
#include "Picture.h"
#include "Strings.h"

const char kIconFilter[] = "Icon files(*.ico)|*.ICO";
const char kNotAnIconFile[] = "The selected file is not an icon file";

std::string UserIconFolder() { return ProgramFolder() + "UserIcon"; }

bool TakeIconFile(TPictureImage &image, const std::string &file, std::string &iconFile) {
  try {
    image.Picture.LoadFromFile(file);
    image.Changed();
    iconFile = file;
    return true;
  } catch (const std::exception &) {
    // The loader's own words (an unknown extension, a bad icon) would not tell
    // the administrator more than this.
  }
  MessageDlg(kNotAnIconFile, mtWarning, mbOK);
  if (!iconFile.empty()) {
    try {
      image.Picture.LoadFromFile(iconFile);
    } catch (const std::exception &) {
      // Gone meanwhile: the picture keeps what it showed, which a failed load
      // leaves in place.
    }
    image.Changed();
  }
  return false;
}

bool BrowseIconFile(HWND owner, TOpenDialog &dialog, TPictureImage &image, std::string &iconFile) {
  dialog.Filter = kIconFilter;
  if (!dialog.Execute(owner)) return false;
  return TakeIconFile(image, dialog.FileName, iconFile);
}
