// A report page on a design surface for tests: a report with one page, its
// bands and Cyrillic text objects, the shared object and selection lists,
// and the surface on a shown form at scale 1 on the centimetre grid.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxReport.h"

class WorkspaceFixture : public testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  // The surface under test, made on the form.
  virtual TktxDesignerWorkspace* CreateWorkspace();

  template <class B>
  B* AddBand(const char* name, Extended top, Extended height) {
    auto* band = new B(&Report);
    band->SetParent(Page);
    band->SetName(name);
    band->SetBounds(0, top, 600, height);
    return band;
  }
  // A text object in parent (a band or the page); text in UTF-8.
  TktxMemoView* AddMemo(TktxComponent* parent, const char* name, const char* text, Extended left,
                        Extended top, Extended width = 100, Extended height = 20);
  // Refills Objects from the page as the designer does (the page's objects,
  // then the report and the page) and selects the page.
  void Reload();
  void Select(std::vector<TktxComponent*> objects);
  std::vector<TktxComponent*> Selection() const;

  // Synthetic mouse input in surface pixels; alt holds the Alt key.
  void Press(Integer x, Integer y, WPARAM keys = 0, bool alt = false);
  void Move(Integer x, Integer y, WPARAM keys = 0, bool alt = false);
  void Release(Integer x, Integer y, WPARAM keys = 0);
  void Drag(Integer x1, Integer y1, Integer x2, Integer y2, WPARAM keys = 0, bool alt = false);
  void Key(Word key, bool ctrl = false, bool shift = false, bool alt = false);

  // The surface painted off-screen; also saved in the build folder.
  QImage Render(const std::string& fileName);

  TktxReport Report{nullptr};
  TktxReportPage* Page = nullptr;
  TList Objects, Selected;
  std::unique_ptr<TForm> Form;
  TktxDesignerWorkspace* Workspace = nullptr;
  Integer ModifyCount = 0;
};

// Pixel colour as r, g, b.
struct TRgb {
  int R, G, B;
  bool operator==(const TRgb&) const = default;
};
TRgb PixelAt(const QImage& image, int x, int y);
