#pragma once
// TDriveList: the owner-drawn list of the machine's drives. One item per drive
// of a known type, in drive-letter order: the letter and ":", then (but for a
// removable drive) the volume label in brackets or the network name, drawn
// after a picture of the drive's type. The item's object is that picture,
// owned by the control.
//
// The template's list box must be LBS_OWNERDRAWFIXED | LBS_HASSTRINGS (and
// LBS_NOTIFY); the forms make it multi-select. Attaching builds the items.
#include "ListBox.h"

#include <windows.h>

#include <string>

enum TTextCase { tcLowerCase, tcUpperCase };

class TDriveList : public TListBox {
public:
  TDriveList();
  ~TDriveList() override;
  TDriveList(const TDriveList &) = delete;
  TDriveList &operator=(const TDriveList &) = delete;

  // The window exists from here on: the item height is set and the list built.
  void Attach(TForm &form, int id, HWND dialog = nullptr);

  // Raised when SetDrive makes a drive current (the console does not use it).
  std::function<void()> OnChange;

  TTextCase TextCase() const { return FTextCase; }
  // Rebuilds the list, also when the value does not change.
  void SetTextCase(TTextCase value);
  char Drive() const { return FDrive; }
  void SetDrive(char letter);
  // Refills the items from the machine's drives; selections are gone after it.
  virtual void BuildList();
  // A new font: a new item height and a rebuilt list.
  void SetFont(HFONT font);
  // The picture of a drive type (DRIVE_REMOVABLE ... DRIVE_RAMDISK), else null.
  HBITMAP Picture(UINT driveType) const;

protected:
  void Click() override;
  virtual void Change();
  void DrawItem(int index, const RECT &rect, HDC dc, COLORREF brushColor, UINT state) override;

private:
  void LoadBitmaps();
  void ResetItemHeight();

  char FDrive = 'C';
  TTextCase FTextCase = tcLowerCase;
  HBITMAP FFloppyBitmap = nullptr;
  HBITMAP FHardBitmap = nullptr;
  HBITMAP FNetworkBitmap = nullptr;
  HBITMAP FCDROMBitmap = nullptr;
  HBITMAP FRAMBitmap = nullptr;
};

// "[label]" of a drive, in the letter's case; "[]" when there is no label or
// no medium. Critical-error boxes are suppressed while asking.
std::string GetVolumeText(char letter);
// The remote name of a mapped drive, in the letter's case; GetVolumeText when
// it cannot be read.
std::string GetNetworkName(char letter);
// tmHeight of a font on the screen.
int GetFontTextHeight(HFONT font);

// How the remote name of a drive is read (WNetGetConnectionA unless replaced;
// null puts that back). Lets tests stand in for a network that the test
// machine lacks.
using TGetConnection = DWORD(WINAPI *)(LPCSTR localName, LPSTR remoteName, LPDWORD length);
void SetGetConnection(TGetConnection func);
