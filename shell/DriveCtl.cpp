/*
 * Fills an owner-drawn list box with one item per drive that GetLogicalDrives reports, labelled
 * with its volume label or network name, and draws each item after a bitmap of its drive type. The
 * constructor loads the bitmaps and takes the current directory's drive. Attach checks the list
 * box's style, sets the item height, builds the items and selects FDrive. SetFont and SetTextCase
 * rebuild the list and then select the drive again. Click passes the chosen item's letter to
 * SetDrive, which selects the matching item and raises Change.
 */
#include "DriveCtl.h"

#include "DeferredCalls.h"
#include "LaterCalls.h"
#include "WaitCursor.h"

#include <stdexcept>

namespace {
// When this is null, GetNetworkName uses Deferred::WNetGetConnectionA.
TGetConnection GetConnection = nullptr;

// Letters of code 97 ('a') and up give lower-case labels, others upper case,
// as the system's own case mapping does it (labels may hold any letter).
std::string InLettersCase(std::string s, char letter) {
  // Returning here keeps &s[0] from being taken on an empty string.
  if (s.empty()) return s;
  if (static_cast<unsigned char>(letter) >= 97)
    CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
  else
    CharUpperBuffA(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

// Only 'a' to 'z' change, for example 'c' (99) becomes 'C' (67); drive letters are compared
// through this so that case never matters.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

SIZE BitmapSize(HBITMAP bmp) {
  BITMAP b{};
  // A null bitmap or a failed GetObjectA gives a 0 by 0 size, which DrawItem treats as no picture.
  if (bmp && GetObjectA(bmp, sizeof b, &b)) return {b.bmWidth, b.bmHeight};
  return {0, 0};
}
} // namespace

void SetGetConnection(TGetConnection func) { GetConnection = func; }

std::string GetVolumeText(char letter) {
  // SetErrorMode stops system error boxes for a drive with no medium; the old mode is put back
  // before returning.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  char root[4] = {letter, ':', '\\', '\0'};
  char label[261] = "";
  DWORD maxComponent = 0, flags = 0;
  // On failure the label is emptied, so the result is "[]".
  if (!GetVolumeInformationA(root, label, 261, nullptr, &maxComponent, &flags, nullptr, 0))
    label[0] = '\0';
  label[260] = '\0';
  SetErrorMode(oldMode);
  return "[" + InLettersCase(label, letter) + "]";
}

std::string GetNetworkName(char letter) {
  char local[3] = {letter, ':', '\0'};
  char remote[262] = "";
  DWORD length = 261;
  TGetConnection get = GetConnection ? GetConnection : Deferred::WNetGetConnectionA;
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  // remote holds 262 bytes but 261 are offered, so the NUL written at remote[261] always ends the
  // text.
  DWORD rc = get(local, remote, &length);
  SetErrorMode(oldMode);
  // If the name cannot be read, for example on a disconnected drive, the bracketed volume label is
  // used.
  if (rc != NO_ERROR) return GetVolumeText(letter);
  remote[261] = '\0';
  return InLettersCase(remote, letter);
}

int GetFontTextHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

TDriveList::TDriveList() {
  LoadBitmaps();
  char dir[MAX_PATH + 1] = "";
  // For a current directory of "D:\work", FDrive becomes 'D'; otherwise it keeps 'C'.
  if (GetCurrentDirectoryA(sizeof dir, dir) && dir[0]) FDrive = dir[0];
}

TDriveList::~TDriveList() {
  // Only the bitmaps that loaded are deleted.
  for (HBITMAP b : {FFloppyBitmap, FHardBitmap, FNetworkBitmap, FCDROMBitmap, FRAMBitmap})
    if (b) DeleteObject(b);
}

void TDriveList::LoadBitmaps() {
  // A bitmap missing from the executable stays null; Picture then returns null, and DrawItem draws
  // no picture for that item.
  HINSTANCE self = GetModuleHandleA(nullptr);
  FFloppyBitmap = LoadBitmapA(self, "FLOPPY");
  FHardBitmap = LoadBitmapA(self, "HARD");
  FNetworkBitmap = LoadBitmapA(self, "NETWORK");
  FCDROMBitmap = LoadBitmapA(self, "CDROM");
  FRAMBitmap = LoadBitmapA(self, "RAM");
}

HBITMAP TDriveList::Picture(UINT driveType) const {
  switch (driveType) {
  case DRIVE_REMOVABLE: return FFloppyBitmap;
  case DRIVE_FIXED: return FHardBitmap;
  case DRIVE_REMOTE: return FNetworkBitmap;
  case DRIVE_CDROM: return FCDROMBitmap;
  case DRIVE_RAMDISK: return FRAMBitmap;
  }
  return nullptr;
}

void TDriveList::Attach(TForm &form, int id, HWND dialog) {
  TListBox::Attach(form, id, dialog);
  LONG style = GetWindowLongA(Handle, GWL_STYLE);
  // DrawItem and the item texts depend on both flags.
  if (!(style & LBS_OWNERDRAWFIXED) || !(style & LBS_HASSTRINGS))
    throw std::logic_error("The drive list needs an owner-drawn list box that keeps its strings.");
  // The height is set before the items are added, and the list is built before SetDrive, so that
  // SetDrive can find its item.
  ResetItemHeight();
  BuildList();
  SetDrive(FDrive);
}

void TDriveList::ResetItemHeight() {
  int h = GetFontTextHeight(Font());
  // The item height is the larger of the two. A font of 13 and a bitmap of 12 give 13; with no
  // floppy bitmap, 11 counts as the picture height.
  int pic = BitmapSize(FFloppyBitmap).cy;
  if (pic == 0) pic = 11;
  SetItemHeight(h > pic ? h : pic);
}

void TDriveList::SetFont(HFONT font) {
  SendMessageA(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  ResetItemHeight();
  BuildList();
  SetDrive(FDrive);
}

void TDriveList::BuildList() {
  // Labels and network names are asked for one drive after another.
  TWaitCursor wait;
  Clear();
  // Bit n stands for the letter 'a'+n, so a mask of 0x5 gives a: and c:.
  DWORD mask = GetLogicalDrives();
  for (int n = 0; n < 26; ++n) {
    if (!(mask & (1u << n))) continue;
    char letter = static_cast<char>('a' + n);
    char root[4] = {letter, ':', '\\', '\0'};
    UINT type = GetDriveTypeA(root) & 0xFF;
    // The letter is cased before the labels are read, so the labels follow the case of the letter.
    if (FTextCase == tcUpperCase) letter = Upper(letter);
    std::string head = std::string(1, letter) + ":";
    switch (type) {
    case DRIVE_REMOVABLE: // never asked: a floppy drive would keep the list waiting
      Add(head, FFloppyBitmap);
      break;
    case DRIVE_FIXED:
      Add(head + " " + GetVolumeText(letter), FHardBitmap);
      break;
    case DRIVE_REMOTE:
      Add(head + " " + GetNetworkName(letter), FNetworkBitmap);
      break;
    case DRIVE_CDROM:
      Add(head + " " + GetVolumeText(letter), FCDROMBitmap);
      break;
    case DRIVE_RAMDISK:
      Add(head + " " + GetVolumeText(letter), FRAMBitmap);
      break;
    default: // type not determined, no root folder
      break;
    }
  }
}

void TDriveList::SetTextCase(TTextCase value) {
  FTextCase = value;
  char drive = FDrive;
  BuildList();
  SetDrive(drive);
}

void TDriveList::SetDrive(char letter) {
  // This returns early only while an item is selected. After BuildList has cleared the selection,
  // the same drive is selected again.
  if (ItemIndex() >= 0 && Upper(letter) == Upper(FDrive)) return;
  // FDrive is stored in the list's case: 'c' becomes 'C' under tcUpperCase, and 'D' becomes 'd'
  // (68+32) under tcLowerCase.
  FDrive = FTextCase == tcUpperCase ? Upper(letter) : static_cast<char>(Upper(letter) + 32);
  for (int i = 0, n = Count(); i < n; ++i) {
    std::string t = Text(i);
    // If no item matches, the selection stays as it was, but Change is still raised.
    if (t.size() >= 2 && Upper(t[0]) == Upper(FDrive) && t[1] == ':') {
      SetItemIndex(i);
      break;
    }
  }
  Change();
}

void TDriveList::Change() {
  if (OnChange) OnChange();
}

void TDriveList::Click() {
  TListBox::Click();
  int i = ItemIndex();
  if (i >= 0) {
    std::string t = Text(i);
    // The item's first character, its drive letter, goes to SetDrive.
    if (!t.empty()) SetDrive(t[0]);
  }
}

void TDriveList::DrawItem(int index, const RECT &rect, HDC dc, COLORREF brushColor, UINT state) {
  // The background is filled with the brush selected into dc.
  FillRect(dc, &rect, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
  // With no picture, 16 pixels are kept for it, so the text starts at left+22.
  int width = 16;
  HBITMAP pic = static_cast<HBITMAP>(Object(index));
  SIZE size = BitmapSize(pic);
  if (pic && size.cx > 0) {
    width = size.cx;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, pic);
    // The bottom-left pixel's colour stands for "no picture here": the item's
    // brush shows through it.
    COLORREF transparent = GetPixel(mem, 0, size.cy - 1);
    // This centres the bitmap vertically: for rect.top 0, rect.bottom 20 and a 12-pixel bitmap,
    // top is (0+20-12)/2 = 4.
    int top = (rect.top + rect.bottom - size.cy) / 2;
    DrawTransparent(dc, rect.left + 2, top, size.cx, size.cy, mem, transparent);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  RECT text = rect;
  // The picture sits at left+2, and the text begins 6 pixels past the picture's width.
  text.left = rect.left + width + 6;
  std::string s = Text(index);
  DrawTextA(dc, s.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}
