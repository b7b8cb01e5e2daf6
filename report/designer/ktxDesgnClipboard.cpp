/*
 * Moves designer objects through the system clipboard as text: a marker line, then one XML element
 * per object. Copy writes positions relative to the top left corner of the selection and flattens
 * the band hierarchy; Paste rebuilds it, filtering each element by what the page accepts and
 * finding a parent band from vertical position alone. Paste drops the first line without checking
 * it, so PasteAvailable has to be asked first. Both directions work on the designer's current page
 * and its SelectionList, which Paste replaces.
 */
#include "report/designer/ktxDesgnClipboard.h"

#include <algorithm>
#include <memory>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Clipboard.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureCache.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxXML.h"
#include "report/engine/ktxXMLSerializer.h"

const char* const ktxClipboardMarker = "#KT3 clipboard#";

namespace {

// True for T itself and its descendants; obj is dereferenced, so it must not be null.
template <typename T>
bool Is(const TObject* obj) {
  return obj->InheritsFrom(T::StaticClass());
}

bool Contains(const std::vector<TktxComponent*>& list, const TktxComponent* obj) {
  return std::find(list.begin(), list.end(), obj) != list.end();
}

bool IsDMPObject(const TktxComponent* obj) {
  return Is<TktxDMPMemoView>(obj) || Is<TktxDMPLineView>(obj) || Is<TktxDMPCommand>(obj);
}

// Bands a page may have only one of.
bool IsSingleBand(const TktxComponent* obj) {
  return Is<TktxReportTitle>(obj) || Is<TktxReportSummary>(obj) || Is<TktxPageHeader>(obj) ||
         Is<TktxPageFooter>(obj) || Is<TktxColumnHeader>(obj) || Is<TktxColumnFooter>(obj);
}

// Looks at direct children only. A child of a class derived from cls counts as a match too.
bool PageHasChildOfClass(TktxPage* page, TClass cls) {
  for (TktxComponent* child : page->Objects())
    if (child->InheritsFrom(cls))
      return true;
  return false;
}

// The clipboard text without its marker line, as a stream of elements.
std::unique_ptr<TMemoryStream> ClipboardElements() {
  TStringList lines;
  lines.SetText(Clipboard()->AsText());
  // An empty clipboard gives no lines and so an empty stream, on which the loop in Paste never
  // starts.
  if (lines.Count() > 0)
    lines.Delete(0);
  const AnsiString text = lines.Text();
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(text.data(), LongInt(text.size()));
  // Writing leaves the position at the end; without the rewind Paste would see nothing to read.
  stream->SetPosition(0);
  return stream;
}

// Reads the next element of the stream into an object owned by report;
// nullptr at the end. name receives the element's Name attribute.
TktxComponent* ReadPastedObject(TStream* stream, TktxReport* report, AnsiString& name) {
  TktxXMLSerializer serializer(stream);
  serializer.Owner = report;
  TktxXMLItem item;
  {
    TktxXMLReader reader(stream);
    reader.ReadItemTree(&item, false);
  }
  TktxComponent* obj = serializer.CreateObjectFromText(report, item.Name + " " + item.Text, false);
  name = item.GetAttribute("Name");
  return obj;
}

}  // namespace

// ---------------------------------------------------------------------------

void TktxClipboard::Copy() {
  // With nothing selected only this marker line is written, so a later Paste adds no object and
  // selects the page.
  AnsiString text = AnsiString(ktxClipboardMarker) + "\n\r";
  const std::vector<TktxComponent*>& selected = FDesigner->SelectionList;
  Extended minLeft = 100000, minTop = 100000;
  for (TktxComponent* obj : selected) {
    minLeft = std::min(minLeft, obj->AbsLeft());
    minTop = std::min(minTop, obj->AbsTop());
  }

  // The walk's list is refilled by AllObjects: work on a copy.
  const std::vector<TktxComponent*> all = FDesigner->Page->AllObjects();
  for (TktxComponent* obj : all) {
    if (!Contains(selected, obj))
      continue;
    text += ObjectElement(obj, minLeft, minTop);
    if (!Is<TktxBand>(obj))
      continue;
    const std::vector<TktxComponent*> children = obj->Objects();
    // A band selected without any of its children takes them all along. Once one child is selected
    // too, only selected children are copied, and the outer loop handles those; adding them here
    // would write them twice.
    if (std::none_of(children.begin(), children.end(),
                     [&](TktxComponent* c) { return Contains(selected, c); }))
      for (TktxComponent* child : children)
        text += ObjectElement(child, minLeft, minTop);
  }
  Clipboard()->SetAsText(text);
}

AnsiString TktxClipboard::ObjectElement(TktxComponent* source, Extended minLeft, Extended minTop) {
  std::unique_ptr<TktxComponent> copy(
      static_cast<TktxComponent*>(CreateObject(source->ClassType(), FDesigner->Page)));
  auto* sourcePicture = dynamic_cast<TktxPictureView*>(source);
  // The flags are changed on the source as well, because Assign reads from it. The cleanup step
  // leaves the source with StorePicture true and StoreImageIndex false even if Assign throws.
  if (sourcePicture) {
    sourcePicture->StorePicture = false;
    sourcePicture->StoreImageIndex = true;
  }
  TryFinally([&] { copy->Assign(source); },
             [&] {
               if (sourcePicture) {
                 sourcePicture->StorePicture = true;
                 sourcePicture->StoreImageIndex = false;
               }
             });
  if (auto* copyPicture = dynamic_cast<TktxPictureView*>(copy.get())) {
    copyPicture->StoreImageIndex = true;
    // Only the cache number travels, never picture data.
    copyPicture->StorePicture = false;
  }
  copy->SetLeft(copy->Left() - minLeft);
  // Top is taken from the source's absolute position, as band nesting is not written. With minTop
  // 100, a band at 100 and a memo 10 below its top become 0 and 10.
  copy->SetTop(source->AbsTop() - minTop);

  TktxXMLSerializer serializer(nullptr);
  serializer.Owner = copy->OwnerReport();
  // The name comes from the source, not the temporary copy, so that Paste can try to keep it.
  return "<" + source->ClassName() + " Name=\"" + source->Name() + "\"" +
         serializer.PropertiesToText(copy.get(), "") + "/>";
}

bool TktxClipboard::PasteAvailable() const {
  try {
    // The format is tested before the text is fetched, and rfind from position 0 matches only at
    // the very start.
    return Clipboard()->HasFormat(CF_TEXT) &&
           Clipboard()->AsText().rfind(ktxClipboardMarker, 0) == 0;
  } catch (...) {
    return false;
  }
}

void TktxClipboard::Paste() {
  FDesigner->SelectionList.clear();
  std::unique_ptr<TMemoryStream> stream = ClipboardElements();
  std::vector<TktxComponent*> pasted;
  TktxPage* page = FDesigner->Page;

  while (stream->Position() < stream->Size()) {
    AnsiString name;
    // The unique_ptr deletes an object that is turned down below; release hands over an accepted
    // one.
    std::unique_ptr<TktxComponent> obj(ReadPastedObject(stream.get(), FDesigner->Report, name));
    if (!obj)
      break;
    // A skipped band never enters the pasted list, so its objects go to another pasted band that
    // spans their Top, or to the page.
    if (IsSingleBand(obj.get()) && PageHasChildOfClass(page, obj->ClassType()))
      continue;
    if (!PageAccepts(page, obj.get()))
      continue;
    PlacePasted(obj.release(), name, pasted);
  }
  if (FDesigner->SelectionList.empty())
    FDesigner->SelectionList.push_back(page);
}

// Each test rules out one mismatch and whatever passes them all is accepted. A plain memo fails on
// a dialog page at the second test and on a DMP page at the fourth, but passes on a data page.
bool TktxClipboard::PageAccepts(TktxPage* page, TktxComponent* obj) const {
  const bool dialogObject = Is<TktxDialogComponent>(obj) || Is<TktxDialogControl>(obj);
  if (Is<TktxDialogControl>(obj) && Is<TktxReportPage>(page))
    return false;
  if (!dialogObject && Is<TktxDialogPage>(page))
    return false;
  if (IsDMPObject(obj) && !Is<TktxDMPPage>(page))
    return false;
  if (!Is<TktxBand>(obj) && !IsDMPObject(obj) && Is<TktxDMPPage>(page))
    return false;
  if (!Is<TktxCustomLineView>(obj) && !Is<TktxCustomMemoView>(obj) && !Is<TktxShapeView>(obj) &&
      !Is<TktxDialogComponent>(obj) && Is<TktxDataPage>(page))
    return false;
  return true;
}

void TktxClipboard::PlacePasted(TktxComponent* obj, const AnsiString& name,
                                std::vector<TktxComponent*>& pasted) {
  TktxPage* page = FDesigner->Page;
  TktxReport* report = FDesigner->Report;
  // The clipboard carries just the cache number, so the picture itself has to be fetched from the
  // cache here.
  if (auto* picture = dynamic_cast<TktxPictureView*>(obj); picture && PictureCache)
    PictureCache->GetPicture(picture);
  pasted.push_back(obj);

  TktxComponent* parent = page;
  if (!Is<TktxBand>(obj)) {
    // Only objects pasted so far are searched, so a band must precede its contents in the stream.
    // The latest matching band wins, and its lower edge is excluded: Top 100 and Height 50 takes
    // an object at 120, which gets Top 20, but not one at 150.
    for (auto it = pasted.rbegin(); it != pasted.rend(); ++it) {
      TktxComponent* band = *it;
      if (Is<TktxBand>(band) && band->Top() <= obj->Top() &&
          obj->Top() < band->Top() + band->Height()) {
        parent = band;
        obj->SetTop(obj->Top() - band->Top());
        break;
      }
    }
  }
  obj->SetParent(parent);

  const TComponent* bearer = FDesigner->IsPreviewDesigner
                                 ? static_cast<TComponent*>(report->FindObject(name))
                                 : report->FindComponent(name);
  // The old name is kept only if no other object bears it; pasting beside the original therefore
  // yields a new name.
  if (name.empty() || (bearer && bearer != obj))
    obj->CreateUniqueName();
  else
    obj->SetName(name);
  obj->SetGroupIndex(0);

  FDesigner->Objects.push_back(obj);
  // Objects placed in a band stay unselected; copying that band alone still brings them along.
  if (parent == page)
    FDesigner->SelectionList.push_back(obj);
  obj->AfterPaste();
}
