#pragma once
// TfrmBadUser: the full-screen notice an unlisted user sees for four seconds
// before being logged off.
#include "Controls.h"
#include "Form.h"
#include "Shape.h"

class TfrmBadUser : public TForm {
public:
  TfrmBadUser();
  ~TfrmBadUser() override;

  TTimer Timer1{*this, 4000};
  TLabel Label2;
  TImage Image1;
  TLabel Label1;
  TShape Shape1;

  void Timer1Timer();
  void FormCreate();

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) override;

private:
  HFONT bold_ = nullptr;
};
