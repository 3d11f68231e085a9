#pragma once
// Choosing a user's icon in the wizards: a file picked from the icon list or
// through the icon file dialog goes into the wizard's picture. A file that is
// no picture is refused with one warning, and the icon chosen before it stays
// shown and stays the chosen one.
#include <windows.h>

#include <string>

class TOpenDialog;
class TPictureImage;

// The icon file dialog's one filter entry.
extern const char kIconFilter[];
// The warning for a file that is no picture.
extern const char kNotAnIconFile[];

// The icons beside the console: its own folder and "UserIcon" (no "\" after it).
std::string UserIconFolder();

// Loads file into image. On success iconFile := file and the result is true.
// Otherwise the warning, once, and iconFile (when there is one) is shown again;
// iconFile keeps its value and the result is false.
bool TakeIconFile(TPictureImage &image, const std::string &file, std::string &iconFile);

// The icon file dialog: sets the dialog's filter to kIconFilter (the caller
// sets any other property), runs it, and takes the chosen file as TakeIconFile
// does. False when the dialog was cancelled or the file refused.
bool BrowseIconFile(HWND owner, TOpenDialog &dialog, TPictureImage &image, std::string &iconFile);
