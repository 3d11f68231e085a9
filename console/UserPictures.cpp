#include "UserPictures.h"

#include "FolderUtils.h"
#include "Paths.h"

namespace {
const char kDefaultIcon[] = "default.ico";
}

TUserPictures::TUserPictures(TImageList &images, TLoader loader)
    : images_(images), loader_(loader ? loader : GetLargeFileIcon) {}

void TUserPictures::Reset() {
  images_.Clear();
  read_.clear();
  TIcon icon;
  loader_(ProgramFolder() + kDefaultIcon, icon);
  default_ = icon.Empty() ? -1 : images_.AddIcon(icon.Handle());
}

int TUserPictures::ImageOf(const std::string &iconFile) {
  if (iconFile.empty()) return default_;
  auto &icon = read_[iconFile];
  if (!icon) {
    icon = std::make_unique<TIcon>();
    loader_(iconFile, *icon);
  }
  return icon->Empty() ? default_ : images_.AddIcon(icon->Handle());
}
