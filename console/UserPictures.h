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

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The pictures of a list of users as a long list needs them: read in list
// order, as far as the view has asked for them or idle time has got, so the
// list shows before every user's icon file is read. The images come in the
// same order, and stay the same, as TUserPictures gives them user by user.
class TListPictures {
public:
  using TIconFileOf = std::function<std::string(int index)>;
  explicit TListPictures(TUserPictures &pictures) : pictures_(pictures) {}
  // A list of count users (the pictures are reset); iconFileOf reads one
  // user's icon file, empty for none.
  void Start(int count, TIconFileOf iconFileOf);
  // The list is gone: nothing more is read.
  void Stop();
  // The image of user index, reading every user before it that is not read yet.
  int ImageOf(int index);
  // Reads up to count more users; true while some are left.
  bool ReadMore(int count);
  void ReadAll() { ReadMore(count_); }
  bool AllRead() const { return static_cast<int>(images_.size()) >= count_; }

private:
  TUserPictures &pictures_;
  TIconFileOf iconFileOf_;
  std::vector<int> images_; // of the users read so far, in list order
  int count_ = 0;
};
