/*
 * Declares the about box form with its labels, button and shapes, and the font and icon it creates
 * when it is shown and frees when it is destroyed.
 */
#pragma once
// TAboutBox: the console's about box, shown modally by the main window.
#include "Controls.h"
#include "Form.h"
#include "Shape.h"

class TAboutBox : public TForm {
public:
  explicit TAboutBox(TForm *owner);
  ~TAboutBox() override;

  TLabel ProductName, Version;
  TButton BitBtn1;
  TShape Shape1, Shape2, Shape3;

  void FormCreate();

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }
  bool OnCommand(int code, int id, HWND control) override;
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) override;

private:
  HFONT bigFont_ = nullptr;
  HICON glyph_ = nullptr;
};
