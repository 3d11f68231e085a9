#pragma once
// The pictures of a list of users. Each distinct icon file is read once per
// filling, however many users share it; the image list gets the default
// picture first and then one image per user with a picture of its own, in
// the users' order, as a list filled user by user would. A user without a
// file, or whose file gives no icon, shows the default picture beside the
// console (or none, when that gives no icon either). The new-user wizard's
// list can share it with its own image list and loader.
#include "Controls.h"
#include "Icon.h"

#include <map>
#include <memory>
#include <string>

class TUserPictures {
public:
  using TLoader = void (*)(const std::string &fileName, TIcon &icon);
  // loader: the large icons of a file unless given.
  explicit TUserPictures(TImageList &images, TLoader loader = nullptr);
  // Empties the image list and puts the default picture in first; files
  // read before are read afresh.
  void Reset();
  // The image of a user whose icon file is iconFile (may be empty); -1: none.
  int ImageOf(const std::string &iconFile);

private:
  TImageList &images_;
  TLoader loader_;
  std::map<std::string, std::unique_ptr<TIcon>> read_;
  int default_ = -1;
};
