// The about box: the program's version date, the newest version the
// version check found, and the maker's pages and support address.
#pragma once

#include "app/QZBase.h"

class Tz_About_bk : public TbkQ {
  RUNTIME_CLASS(Tz_About_bk, TbkQ)
 public:
  Tz_About_bk(TComponent* owner, TDataSet* dataSet);

  TLabel* lVersion;
  TLabel* lLastVer;
  TLabel* lEmail;
  TButton* bDokum;
  TButton* bUpdat;
  TButton* bTrevanix;

  void bDokumClick(TObject* sender);
  void bUpdatClick(TObject* sender);
  void bTrevanixClick(TObject* sender);
  void lEmailClick(TObject* sender);
  void lEmailMouseEnter(TObject* sender);
  void lEmailMouseLeave(TObject* sender);

 protected:
  void DoShow() override;
  void DoHide() override;

 private:
  TLabel* AddLabel(Integer top, const AnsiString& caption);
  TButton* AddLinkButton(Integer top, const AnsiString& caption, TNotifyEvent onClick);
};

extern const char* const MakerDocumentationAddress;
extern const char* const MakerProductAddress;
extern const char* const SupportEmailAddress;
// The "mailto:" link lEmail opens: the support address with the subject.
AnsiString SupportMailLink();
