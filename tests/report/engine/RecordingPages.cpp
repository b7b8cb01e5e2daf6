/*
 * Keeps a report run's output as plain copies, so a test can read it after the engine has changed
 * or freed its own objects. AddPage appends a sheet or steps onto an existing one, AddObject adds
 * bands to the sheet at CurPage, and cutting, pasting and outline entries go by that same index.
 * While CurPage is -1 there is no current sheet: AddObject drops what it gets, and CutObjects must
 * not be called.
 */
#include "tests/report/engine/RecordingPages.h"

#include <QString>

#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"

namespace {

class TRecordingOutline : public TktxCustomOutline {
 public:
  explicit TRecordingOutline(TRecordingPages* pages) : TktxCustomOutline(pages), FPages(pages) {}
  Integer GetCount() override { return Integer(FPages->OutlineItems.size()); }
  void AddItem(const AnsiString& text, Integer top) override {
    // The entry takes the level as it stands and the level then rises, so the next entry nests
    // below it unless LevelUp or LevelRoot comes first: two adds in a row from the root get 0 and
    // 1.
    FPages->OutlineItems.push_back({AnsiToUtf8(text), FPages->CurPage, top, FPages->OutlineLevel});
    ++FPages->OutlineLevel;
  }
  void LevelDown(Integer) override { ++FPages->OutlineLevel; }
  void LevelRoot() override { FPages->OutlineLevel = 0; }
  void LevelUp() override { FPages->OutlineLevel = std::max(0, FPages->OutlineLevel - 1); }
  void GetItem(Integer index, AnsiString& text, Integer& page, Integer& top) override {
    const TRecordedOutlineItem& item = FPages->OutlineItems.at(size_t(index));
    text = Utf8ToAnsi(item.Text);
    page = item.Page;
    top = item.Top;
  }
  void ShiftItems(Integer from, Integer newTop) override {
    // Every entry from this index on gets the same page and top. GetCurPosition, read before
    // entries are added, gives the index of the first of them.
    for (size_t i = size_t(from); i < FPages->OutlineItems.size(); ++i) {
      FPages->OutlineItems[i].Page = FPages->CurPage;
      FPages->OutlineItems[i].Top = newTop;
    }
  }
  Integer GetCurPosition() override { return GetCount(); }

 private:
  TRecordingPages* FPages;
};

// The lines of a text object joined by line breaks, without a last one.
std::string TextOf(TktxCustomMemoView* memo) {
  QString text = QString::fromStdU16String(memo->Text());
  if (text.endsWith("\r\n"))
    text.chop(2);
  return text.replace("\r\n", "\n").toStdString();
}

}  // namespace

TRecordingPages::TRecordingPages(TktxReport* report) : TktxCustomPreviewPages(report) {
  Outline = std::make_unique<TRecordingOutline>(this);
}

void TRecordingPages::Clear() {
  Sheets.clear();
  OutlineItems.clear();
  CurPage = -1;
  LogicalStart = 0;
}

void TRecordingPages::AddPage(TktxReportPage* page) {
  // When writing over, an existing next sheet is reused and keeps its bands: with three sheets,
  // CurPage 0 just becomes 1. After the last sheet a new one is appended as usual.
  if (AddPageAction == apWriteOver && CurPage + 1 < GetCount()) {
    ++CurPage;
    return;
  }
  TRecordedSheet sheet;
  sheet.SourcePage = page ? AnsiToUtf8(page->Name()) : "";
  Sheets.push_back(sheet);
  CurPage = GetCount() - 1;
}

void TRecordingPages::AddObject(TktxComponent* obj) {
  auto* band = dynamic_cast<TktxBand*>(obj);
  if (!band || CurPage < 0)
    return;
  TRecordedBand record;
  record.Name = AnsiToUtf8(band->Name());
  record.ClassName = band->ClassName();
  record.Left = band->Left();
  record.Top = band->Top();
  record.Height = band->Height();
  for (TktxComponent* child : band->Objects())
    if (auto* memo = dynamic_cast<TktxCustomMemoView*>(child))
      record.Texts.push_back(
          {AnsiToUtf8(memo->Name()), TextOf(memo), band->Top() + memo->Top(), memo->Height()});
  Sheets[size_t(CurPage)].Bands.push_back(record);
}

void TRecordingPages::DiscardPassPages() {
  // With PassStart 2 and five sheets, three go and CurPage becomes 1; with PassStart 0 it becomes
  // -1.
  Sheets.resize(size_t(PassStart));
  CurPage = GetCount() - 1;
}

Integer TRecordingPages::GetCurPosition() {
  return CurPage < 0 ? 0 : Integer(Sheets[size_t(CurPage)].Bands.size());
}

Integer TRecordingPages::CutObjects(Integer position) {
  auto& bands = Sheets[size_t(CurPage)].Bands;
  // The position is a band index from 0 to the band count, as GetCurPosition returns it. A new cut
  // replaces one not yet pasted.
  FCut.assign(bands.begin() + position, bands.end());
  bands.resize(size_t(position));
  return Integer(FCut.size());
}

void TRecordingPages::PasteObjects(Extended x, Extended y) {
  if (FCut.empty())
    return;
  // The first cut band lands on x, y and the others keep their distance from it: tops 700 and 740
  // pasted at 50 become 50 and 90.
  const Extended dx = x - FCut.front().Left, dy = y - FCut.front().Top;
  for (TRecordedBand band : FCut) {
    band.Left += dx;
    band.Top += dy;
    for (TRecordedText& text : band.Texts)
      text.Top += dy;
    Sheets[size_t(CurPage)].Bands.push_back(band);
  }
  FCut.clear();
}

bool TRecordingPages::BandExistsOnPage(TktxBand* band) {
  if (CurPage < 0)
    return false;
  const bool pageFooter = dynamic_cast<TktxPageFooter*>(band) != nullptr;
  for (const TRecordedBand& recorded : Sheets[size_t(CurPage)].Bands)
    if (recorded.Name == AnsiToUtf8(band->Name()) ||
        (pageFooter && recorded.ClassName == "TktxPageFooter"))
      return true;
  return false;
}

Extended TRecordingPages::GetLastY(Extended x) {
  // Bands left of x are passed over, with a little slack for rounding. Bands at 10 and 40 with
  // heights 20 and 15 give 55; an empty sheet gives 0.
  Extended last = 0;
  if (CurPage >= 0)
    for (const TRecordedBand& band : Sheets[size_t(CurPage)].Bands)
      if (band.Left >= x - 0.0001L && band.ClassName != "TktxPageFooter" &&
          band.ClassName != "TktxOverlay")
        last = std::max(last, band.Top + band.Height);
  return last;
}

std::vector<std::string> TRecordingPages::BandNames(Integer sheet) const {
  std::vector<std::string> names;
  for (const TRecordedBand& band : Sheets.at(size_t(sheet)).Bands)
    names.push_back(band.Name);
  return names;
}

std::vector<std::string> TRecordingPages::Texts(Integer sheet) const {
  std::vector<std::string> texts;
  // An index past the last sheet gives an empty list here, while BandNames and FindText throw.
  for (Integer i = 0; i < Integer(Sheets.size()); ++i)
    if (sheet < 0 || i == sheet)
      for (const TRecordedBand& band : Sheets[size_t(i)].Bands)
        for (const TRecordedText& text : band.Texts)
          texts.push_back(text.Text);
  return texts;
}

const TRecordedText* TRecordingPages::FindText(Integer sheet, const std::string& name) const {
  for (const TRecordedBand& band : Sheets.at(size_t(sheet)).Bands)
    for (const TRecordedText& text : band.Texts)
      if (text.Name == name)
        return &text;
  return nullptr;
}
