/*
 * Gives each user in a list an image index in a shared image list. TUserPictures caches one TIcon
 * per icon file in read_ and adds an image each time a user's icon is non-empty. TListPictures
 * asks it for users strictly in index order and keeps the indices in images_, so Start must
 * precede ReadMore and ImageOf.
 */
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
  // -1 when default.ico gives no icon, so users without a picture then get -1.
  default_ = icon.Empty() ? -1 : images_.AddIcon(icon.Handle());
}

int TUserPictures::ImageOf(const std::string &iconFile) {
  if (iconFile.empty()) return default_;
  // A new file gets a null entry here that is loaded on first use; an icon that loads empty stays
  // cached, so its file is not tried again until Reset.
  auto &icon = read_[iconFile];
  if (!icon) {
    icon = std::make_unique<TIcon>();
    loader_(iconFile, *icon);
  }
  return icon->Empty() ? default_ : images_.AddIcon(icon->Handle());
}

void TListPictures::Start(int count, TIconFileOf iconFileOf) {
  pictures_.Reset();
  images_.clear();
  images_.reserve(static_cast<size_t>(count));
  count_ = count;
  iconFileOf_ = std::move(iconFileOf);
}

void TListPictures::Stop() {
  count_ = 0;
  images_.clear();
  iconFileOf_ = nullptr;
}

bool TListPictures::ReadMore(int count) {
  for (; count > 0 && !AllRead(); --count)
    images_.push_back(pictures_.ImageOf(iconFileOf_(static_cast<int>(images_.size()))));
  return !AllRead();
}

int TListPictures::ImageOf(int index) {
  if (index < 0 || index >= count_) return -1;
  // Example: with 3 users read and index 5 asked, ReadMore(3) reads users 3, 4 and 5; an index
  // already read gives a count of 0 or less, and nothing is read.
  ReadMore(index + 1 - static_cast<int>(images_.size()));
  return images_[static_cast<size_t>(index)];
}
