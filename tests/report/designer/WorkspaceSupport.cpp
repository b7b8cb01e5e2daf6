/*
 * Gives each test a report page on a design surface inside a shown form and drives that surface
 * with synthetic input. SetUp builds the objects and hands the surface the fixture's own object
 * and selection lists, which Reload and Select then refill. Press, Move and Release send mouse
 * messages straight to the surface, Drag strings them together, and Key calls the key handlers
 * directly. Selection, ModifyCount and Render are what a test reads back.
 */
#include "tests/report/designer/WorkspaceSupport.h"

#include <QString>

#include <filesystem>

#include "platform/ui/Messages.h"

void WorkspaceFixture::SetUp() {
  Report.EnsureDataPage();
  Page = new TktxReportPage(&Report);
  Page->SetName("Page1");
  Form.reset(TCustomForm::Create<TForm>(nullptr));
  Form->SetBounds(0, 0, 900, 1000);
  Workspace = CreateWorkspace();
  Workspace->SetParent(Form.get());
  Workspace->Objects = &Objects;
  Workspace->SelectedObjects = &Selected;
  Workspace->Page = Page;
  Workspace->OnModify = [this](TObject*) { ++ModifyCount; };
  Workspace->SetPageDimensions(794, 1123, Rect(0, 0, 0, 0));
  Form->Show();
  Reload();
}

// SetUp calls this once Form exists, as the form is passed as the surface's owner. An override can
// return a derived surface.
TktxDesignerWorkspace* WorkspaceFixture::CreateWorkspace() {
  return new TktxDesignerWorkspace(Form.get());
}

void WorkspaceFixture::TearDown() {
  // A Press or Move with alt and no Release after it leaves Alt marked as down, so it is let up
  // here too.
  SetKeyDown(VK_MENU, false);
  Form.reset();
}

TktxMemoView* WorkspaceFixture::AddMemo(TktxComponent* parent, const char* name, const char* text,
                                        Extended left, Extended top, Extended width,
                                        Extended height) {
  auto* memo = new TktxMemoView(&Report);
  memo->SetParent(parent);
  memo->SetName(name);
  memo->SetBounds(left, top, width, height);
  memo->SetText(QString::fromUtf8(text).toStdU16String());
  return memo;
}

void WorkspaceFixture::Reload() {
  Objects.Clear();
  for (TktxComponent* obj : Page->AllObjects())
    Objects.Add(obj);
  Objects.Add(&Report);
  Objects.Add(Page);
  Selected.Clear();
  Selected.Add(Page);
}

void WorkspaceFixture::Select(std::vector<TktxComponent*> objects) {
  Selected.Clear();
  for (TktxComponent* obj : objects)
    Selected.Add(obj);
}

std::vector<TktxComponent*> WorkspaceFixture::Selection() const {
  std::vector<TktxComponent*> result;
  // An entry that is not a TktxComponent comes out as nullptr, so positions still match the list.
  for (Pointer p : Selected.List())
    result.push_back(dynamic_cast<TktxComponent*>(static_cast<TObject*>(p)));
  return result;
}

void WorkspaceFixture::Press(Integer x, Integer y, WPARAM keys, bool alt) {
  SetKeyDown(VK_MENU, alt);
  Workspace->Perform(WM_LBUTTONDOWN, MK_LBUTTON | keys, MakeLParam(x, y));
}

void WorkspaceFixture::Move(Integer x, Integer y, WPARAM keys, bool alt) {
  SetKeyDown(VK_MENU, alt);
  Workspace->Perform(WM_MOUSEMOVE, keys, MakeLParam(x, y));
}

void WorkspaceFixture::Release(Integer x, Integer y, WPARAM keys) {
  // Alt is let up only after the message, so the surface still sees it held while it handles the
  // release.
  Workspace->Perform(WM_LBUTTONUP, keys, MakeLParam(x, y));
  SetKeyDown(VK_MENU, false);
}

void WorkspaceFixture::Drag(Integer x1, Integer y1, Integer x2, Integer y2, WPARAM keys, bool alt) {
  Move(x1, y1, keys, alt);
  Press(x1, y1, keys, alt);
  // Through the points between, as a hand moves.
  const Integer steps = 6;
  // Multiplying before dividing makes the last step land exactly on the end point: from x 10 to 20
  // the moves go to 11, 13, 15, 16, 18 and 20.
  for (Integer i = 1; i <= steps; ++i)
    Move(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, keys | MK_LBUTTON, alt);
  Release(x2, y2, keys);
}

void WorkspaceFixture::Key(Word key, bool ctrl, bool shift, bool alt) {
  TShiftState state;
  if (ctrl)
    state.Include(ssCtrl);
  if (shift)
    state.Include(ssShift);
  if (alt)
    state.Include(ssAlt);
  // Alt travels only in the shift state here; the VK_MENU key state that Press and Move set is
  // left alone.
  Workspace->KeyDown(key, state);
  Workspace->KeyUp(key, state);
}

QImage WorkspaceFixture::Render(const std::string& fileName) {
  TBitmap bitmap(Workspace->Width(), Workspace->Height());
  Workspace->PaintOn(bitmap.Canvas());
  QImage image = bitmap.Canvas()->DeviceImage()->convertToFormat(QImage::Format_RGB32);
  const auto dir = std::filesystem::path(ORVEK_BINARY_DIR) / "designer-renders";
  std::filesystem::create_directories(dir);
  image.save(QString::fromStdString((dir / fileName).string()), "PNG");
  return image;
}

TRgb PixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}
