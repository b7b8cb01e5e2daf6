/*
 * Keeps report objects in a tree where the parent holds the child list, while the TComponent owner
 * is the report above. SetParent, SetName and the destructor keep the lazily built name indexes of
 * the ancestors in step, and FindObject and CreateUniqueName rely on that. A font change runs down
 * the tree through each font's change notice to the children that still follow their parent.
 * Loading, saving, Assign and CloneFrom go through one serializer, and a load always empties the
 * object first. The rest aligns child views, produces the attribute difference text, draws dialog
 * components and ties a holder to a dataset by pointer and name.
 */
#include "report/engine/ktxComponent.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/GraphUtil.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxView.h"
#include "report/engine/ktxWideStrings.h"
#include "report/engine/ktxXML.h"
#include "report/engine/ktxXMLSerializer.h"

namespace {

// The constant exists for its initializer, which registers the property at program start.
// Description is a field of TktxComponent but is registered from TktxReportComponent down.
[[maybe_unused]] const bool kReportComponentProperties = RegisterProperties<TktxReportComponent>(
    Property("Description", &TktxComponent::Description, &TktxComponent::Description));

// Cuts the first occurrence of each part, wherever it stands: TktxMemoView becomes MemoView, then
// Memo. A name without a part passes unchanged.
AnsiString BaseNameOf(const AnsiString& className, const char* second) {
  AnsiString name = className;
  for (const char* part : {"Tktx", second}) {
    const size_t at = name.find(part);
    if (at != AnsiString::npos)
      name.erase(at, std::char_traits<char>::length(part));
  }
  return name;
}

// Bounds are mostly whole pixels: those are written as the integers they
// are, as FloatToStr would write them, without its general formatting.
AnsiString FloatText(Extended value) {
  // The limit keeps the value well inside Int64, so the cast is exact: 96.0 gives 96, while 96.5
  // and zero go to FloatToStr.
  if (value != 0 && std::fabs(value) < 1e15L && value == std::trunc(value))
    return IntToStr(Int64(value));
  return FloatToStr(value);
}

}  // namespace

bool AttrDiffers(Extended a, Extended b) {
  // The comparison is strict and absolute, so 10 and 10.00005 count as equal while 10 and 10.001
  // differ.
  return std::fabs(a - b) > 0.0001L;
}

Extended RoundTo8Places(Extended x) {
  // Scales, rounds to a whole number and scales back: 0.123456789 becomes 12345678.9, then
  // 12345679, then 0.12345679. Halves follow the current floating-point rounding mode.
  return std::nearbyint(x * 100000000.0L) / 100000000.0L;
}

Integer ShiftStateToInt(TShiftState shift) {
  return Integer(shift.Bits().to_ulong());
}

// ---------------------------------------------------------------------------
// TktxComponent

TktxComponent::TktxComponent(TComponent* owner)
    : TComponent(ComponentAs<TktxComponent>(owner)
                     ? static_cast<TktxComponent*>(owner)->OwnerReport()
                     : owner) {
  // The defaults are set before OnChange is connected. Otherwise each of them would run
  // FontChanged, which clears FParentFont, and SetParent below would no longer take over the
  // parent's font.
  FFont.SetPixelsPerInch(96);
  FFont.SetName("Arial");
  FFont.SetSize(10);
  FFont.SetColor(0);
  FFont.SetCharset(1);
  FFont.OnChange = [this](TObject*) { FontChanged(); };
  // The parent is the object passed in, though the TComponent owner is its report. With no report
  // above there is no TComponent owner, and the parent alone frees this object through Clear.
  if (auto* parent = ComponentAs<TktxComponent>(owner))
    SetParent(parent);
}

TktxComponent::~TktxComponent() {
  // Leaving the parent comes first, while the children are still here, so that the whole subtree's
  // names leave the ancestors' indexes in one walk. Being in a destructor, these calls reach this
  // class's own versions and not a descendant's overrides.
  SetParent(nullptr);
  Clear();
  FFont.OnChange = nullptr;
}

bool TktxComponent::InheritsFromName(const char* className) const {
  for (TClass c = ClassType(); c; c = c->Parent)
    if (std::strcmp(c->Name, className) == 0)
      return true;
  return false;
}

TktxComponent* TktxComponent::OwnerReport() {
  for (TktxComponent* c = this; c; c = c->FParent)
    if (c->ClassType()->InheritsFrom(TktxReport::StaticClass()))
      return c;
  return nullptr;
}

TktxPage* TktxComponent::Page() {
  for (TktxComponent* c = this; c; c = c->FParent)
    if (auto* page = ComponentAs<TktxPage>(c))
      return page;
  return nullptr;
}

// Either mark blocks renaming in SetName, but Clear looks at csAncestor alone when it decides
// whether to keep a child.
bool TktxComponent::IsInherited() const {
  return ComponentState().Contains(csAncestor) || FromAncestor;
}

bool TktxComponent::IsLoadingNow() const {
  return IsLoading || ComponentState().Contains(csLoading);
}

void TktxComponent::SetParent(TktxComponent* value) {
  // Setting the same parent again leaves list and index alone but still takes the parent's font
  // anew if the object follows it.
  if (FParent != value) {
    if (FParent) {
      // The names of this object and all its descendants leave the indexes from the old parent
      // upwards. Without this, FindObject there would go on returning objects that have moved away
      // or been freed.
      IndexInAncestors(FParent, false);
      // Searched from the end, where objects are freed from.
      auto& siblings = FParent->FObjects;
      const auto at = std::find(siblings.rbegin(), siblings.rend(), this);
      // A reverse iterator's base() points one element past the one it denotes, so it is advanced
      // once before the conversion to erase exactly this object.
      if (at != siblings.rend())
        siblings.erase(std::next(at).base());
    }
    if (value) {
      value->FObjects.push_back(this);
      IndexInAncestors(value, true);
    }
  }
  FParent = value;
  // With FParentFont set this copies the new parent's font; otherwise the object keeps its own.
  // Without a parent, font and flag both stay as they are.
  if (value)
    SetParentFont(FParentFont);
}

const std::vector<TktxComponent*>& TktxComponent::AllObjects() {
  // The result lives in a member that the next call refills. A loop over it must not call
  // AllObjects on the same object, nor FindObject, which may do so, and must not free the objects
  // listed.
  FAllObjects.clear();
  std::function<void(TktxComponent*)> walk = [&](TktxComponent* c) {
    for (TktxComponent* child : c->FObjects) {
      FAllObjects.push_back(child);
      walk(child);
    }
  };
  walk(this);
  return FAllObjects;
}

void TktxComponent::SetLeft(Extended value) {
  // Restrictions bind only objects marked for the designer, and a refused change is dropped
  // silently. The other three setters work the same way, size with rfDontSize.
  if (!(IsDesigning && Restrictions.Contains(rfDontMove)))
    FLeft = value;
}

void TktxComponent::SetTop(Extended value) {
  if (!(IsDesigning && Restrictions.Contains(rfDontMove)))
    FTop = value;
}

void TktxComponent::SetWidth(Extended value) {
  if (!(IsDesigning && Restrictions.Contains(rfDontSize)))
    FWidth = value;
}

void TktxComponent::SetHeight(Extended value) {
  if (!(IsDesigning && Restrictions.Contains(rfDontSize)))
    FHeight = value;
}

void TktxComponent::SetBounds(Extended left, Extended top, Extended width, Extended height) {
  // Each part passes through its own virtual setter, so in the designer rfDontMove can hold the
  // position while the new size still applies.
  SetLeft(left);
  SetTop(top);
  SetWidth(width);
  SetHeight(height);
}

Extended TktxComponent::AbsLeft() const {
  // Adds up the offsets until a parent does not offset its children: an object at 10 in a parent
  // at 20, itself in one at 5, gives 35.
  return FLeft + (FParent && FParent->OffsetsChildren() ? FParent->AbsLeft() : 0);
}

Extended TktxComponent::AbsTop() const {
  return FTop + (FParent && FParent->OffsetsChildren() ? FParent->AbsTop() : 0);
}

void TktxComponent::SetFont(TFont* value) {
  FFont.Assign(value);
  FParentFont = false;
}

void TktxComponent::SetParentFont(bool value) {
  // The copy's change notice passes the font on to the children that take
  // this object's font (FontChanged), and so on down the tree.
  if (value && FParent)
    SetFont(FParent->Font());
  // Must come after SetFont, which clears the flag; set earlier, it would be lost and the object
  // would stop following its parent.
  FParentFont = value;
}

void TktxComponent::FontChanged() {
  // Any change made to the font directly makes it the object's own. SetParentFont puts the flag
  // back afterwards when the change came from the parent.
  FParentFont = false;
  for (TktxComponent* child : FObjects)
    if (child->FParentFont)
      child->SetParentFont(true);
}

void TktxComponent::Clear() {
  // Built again when next asked for, rather than kept up to date through
  // every freeing.
  FNameIndex.reset();
  // The last first: each object then leaves its parent's list, and its
  // owner's, at their end, where removing it costs nothing.
  const std::vector<TktxComponent*> children(FObjects.rbegin(), FObjects.rend());
  // Runs over a copy because each deleted child removes itself from FObjects in its destructor.
  // That destructor also updates the indexes still held further up the tree.
  for (TktxComponent* child : children) {
    if (child->ComponentState().Contains(csAncestor))
      child->Clear();
    else
      delete child;
  }
}

void TktxComponent::IndexName(TktxComponent* object, const AnsiString& name, bool add) {
  // Unnamed objects never enter the index, which is why FindObject has to walk the tree for an
  // empty name.
  if (name.empty())
    return;
  const AnsiString key = UpperCase(name);
  if (add) {
    (*FNameIndex)[key].push_back(object);
    return;
  }
  const auto it = FNameIndex->find(key);
  if (it == FNameIndex->end())
    return;
  std::erase(it->second, object);
  // Dropping emptied entries lets FindObject answer a missing name at once instead of walking the
  // tree.
  if (it->second.empty())
    FNameIndex->erase(it);
}

void TktxComponent::IndexInAncestors(TktxComponent* ancestor, bool add) {
  for (TktxComponent* a = ancestor; a; a = a->FParent) {
    // An ancestor without an index needs nothing: its first FindObject will read the tree as it
    // then stands.
    if (!a->FNameIndex)
      continue;
    // An explicit stack visits the subtree. The order in which names are entered does not matter,
    // as FindObject settles duplicates by walking the tree itself.
    std::vector<TktxComponent*> pending{this};
    while (!pending.empty()) {
      TktxComponent* c = pending.back();
      pending.pop_back();
      a->IndexName(c, c->Name(), add);
      pending.insert(pending.end(), c->FObjects.begin(), c->FObjects.end());
    }
  }
}

TktxComponent* TktxComponent::FindObject(const AnsiString& name) {
  if (!name.empty()) {
    // Built once from the descendants, without this object itself, and afterwards kept current by
    // SetParent and SetName. A child list changed by other means, as ListObjects does, is not
    // reflected until the index is rebuilt.
    if (!FNameIndex) {
      FNameIndex = std::make_unique<TNameIndex>();
      for (TktxComponent* c : AllObjects())
        IndexName(c, c->Name(), true);
    }
    const auto it = FNameIndex->find(UpperCase(name));
    if (it == FNameIndex->end())
      return nullptr;
    if (it->second.size() == 1)
      return it->second.front();
  }
  // Several of the name (or the unnamed): the first in pre-order is the one.
  for (TktxComponent* c : AllObjects())
    if (SameText(c->Name(), name))
      return c;
  return nullptr;
}

void TktxComponent::CreateUniqueName() {
  // Names are unique within the report, or below the parent when there is no report. With neither,
  // the object stays without a new name.
  TktxComponent* scope = OwnerReport();
  if (!scope)
    scope = FParent;
  if (!scope)
    return;
  // Gaps are reused: with Memo1 and Memo3 taken, the next is Memo2. Finding this object under the
  // candidate also ends the search, so it may keep its name.
  for (Integer i = 1;; ++i) {
    const AnsiString candidate = GetBaseName() + IntToStr(i);
    TktxComponent* found = scope->FindObject(candidate);
    if (!found || found == this) {
      SetName(candidate);
      return;
    }
  }
}

TktxDataSet* TktxComponent::FindDataSet(TktxDataSet* dataSet, const AnsiString& name) {
  auto* report = dynamic_cast<TktxReport*>(OwnerReport());
  // The dataSet argument serves only the process-wide search; the report's own list is asked by
  // name alone.
  if (!report || report->EngineOptions()->UseProcessDataSetList)
    return FindGlobalDataSet(dataSet, name, report);
  return report->GetDataset(name);
}

namespace {

// The sort key of a child view's Left: negative values first, each by its
// magnitude as text.
AnsiString AlignKey(Extended left) {
  // Padding to nine characters makes text order follow numeric order up to 999999.99: 5 gives "1
  // 5.00", which sorts before "1    12.50". Among negative values the smaller magnitude comes
  // first, so -3 precedes -10.
  return left >= 0 ? "1" + Format("%9.2f", {left}) : "0" + Format("%9.2f", {-left});
}

bool OverlapsVertically(TktxView* a, TktxView* b) {
  // Views that merely touch do not overlap: one from 0 to 20 and one from 20 to 40 share no row,
  // and the tolerance absorbs rounding in the sums.
  return !(a->AbsTop() >= b->AbsTop() + b->Height() - 0.0001L ||
           b->AbsTop() >= a->AbsTop() + a->Height() - 0.0001L);
}

// The nearest view beside list[index] towards the left (direction +1) or
// the right (-1) that overlaps it vertically; nullptr when none.
TktxView* AlignNeighbour(const std::vector<TktxView*>& list, Integer index, Integer direction) {
  TktxView* child = list[index];
  // The list is sorted by Left, so direction +1 steps down to lower indexes, towards the left, and
  // -1 steps up.
  for (Integer i = index - direction; i >= 0 && i < Integer(list.size()); i -= direction) {
    TktxView* entry = list[i];
    if (entry == child || !OverlapsVertically(entry, child))
      continue;
    // A baWidth view is stretched between its neighbours, so a view lying within its span is no
    // border. A left neighbour must start at or before its left edge, a right one must end at or
    // beyond its right edge.
    if (child->Align == baWidth) {
      const bool accepted = direction > 0
                                ? entry->Left() <= child->Left()
                                : entry->Left() + entry->Width() >= child->Left() + child->Width();
      if (!accepted)
        continue;
    }
    return entry;
  }
  return nullptr;
}

}  // namespace

void TktxComponent::SetChildIndex(TktxComponent* child, Integer index) {
  auto it = std::find(FObjects.begin(), FObjects.end(), child);
  if (it == FObjects.end())
    return;
  // The index counts places after the child has been taken out: moving A to 1 in A, B, C gives B,
  // A, C. Clamping sends larger values to the end. Parent and name indexes are untouched, since
  // only the order changes.
  FObjects.erase(it);
  index = std::clamp(index, Integer(0), Integer(FObjects.size()));
  FObjects.insert(FObjects.begin() + index, child);
}

void TktxComponent::AlignChildren() {
  // Most objects have no alignment, and then nothing moves.
  if (std::none_of(FObjects.begin(), FObjects.end(), [](TktxComponent* object) {
        const auto* view = ComponentAs<TktxView>(object);
        return view && view->Align != baNone;
      }))
    return;
  // Both vectors run in parallel, sorted by Left as it stood on entry. The passes below move views
  // but keep this order.
  std::vector<TktxView*> list;
  std::vector<AnsiString> keys;
  for (TktxComponent* object : FObjects) {
    auto* view = dynamic_cast<TktxView*>(object);
    if (!view)
      continue;
    const AnsiString key = AlignKey(view->Left());
    // A new key goes before the equal ones already present.
    size_t at = 0;
    while (at < keys.size() && AnsiCompareText(keys[at], key) < 0)
      ++at;
    keys.insert(keys.begin() + at, key);
    list.insert(list.begin() + at, view);
  }
  const Integer count = Integer(list.size());
  // Goes from left to right so that a left-aligned neighbour is already in place: two overlapping
  // baLeft views of widths 50 and 30 end at 0 and 50.
  for (Integer i = 0; i < count; ++i) {
    TktxView* child = list[i];
    if (child->Align != baLeft && child->Align != baWidth)
      continue;
    TktxView* neighbour = AlignNeighbour(list, i, +1);
    child->SetLeft(neighbour ? neighbour->Left() + neighbour->Width() : 0);
  }
  // Goes from right to left for the same reason: in a width of 200, baRight views of 30 and then
  // 40 end at 170 and 130. It must follow the first pass, because a baWidth view takes its width
  // from the Left set there: from 50 to an edge at 130 gives 80.
  for (Integer i = count - 1; i >= 0; --i) {
    TktxView* child = list[i];
    if (child->Align != baRight && child->Align != baWidth)
      continue;
    TktxView* neighbour = AlignNeighbour(list, i, -1);
    const Extended edge = neighbour ? neighbour->Left() : Width();
    if (child->Align == baRight)
      child->SetLeft(edge - child->Width());
    else
      child->SetWidth(edge - child->Left());
  }
  // These alignments depend on this object's size alone, not on neighbours: a 50-wide centred view
  // in a width of 200 goes to 75.
  for (TktxView* child : list) {
    if (child->Align == baCenter)
      child->SetLeft((Width() - child->Width()) / 2);
    else if (child->Align == baBottom)
      child->SetTop(Height() - child->Height());
    else if (child->Align == baClient)
      child->SetBounds(0, 0, Width(), Height());
  }
}

void TktxComponent::SetName(const AnsiString& value) {
  // A change in letter case alone counts as no change, so the old spelling stays.
  if (SameText(value, Name()))
    return;
  // Both refusals are thrown before anything is altered. An empty name skips them, as unnamed
  // objects may be many.
  if (!value.empty()) {
    if (TktxComponent* report = OwnerReport()) {
      TktxComponent* other = report->FindObject(value);
      if (other && other != this)
        throw EDuplicateName(GetResources()->Get("prDupl"));
      if (IsInherited())
        throw Exception(Format(GetResources()->Get("clCantRen"), {Name()}));
    }
  }
  // The old name is kept because the indexes still file the object under it. Only the ancestors
  // are updated, since an object's own index does not contain itself.
  const AnsiString old = Name();
  TComponent::SetName(value);
  for (TktxComponent* a = FParent; a; a = a->FParent)
    if (a->FNameIndex) {
      a->IndexName(this, old, false);
      a->IndexName(this, Name(), true);
    }
}

void TktxComponent::LoadFromStream(TStream* stream) {
  LoadFrom(stream, nullptr);
}

void TktxComponent::LoadFrom(TStream* stream, TktxXMLItem* item) {
  // The present children go before anything is read, so a load that fails does not bring them
  // back.
  Clear();
  TktxXMLSerializer serializer(stream);
  TktxComponent* report = OwnerReport();
  serializer.Owner = report;
  // The previous serializer is remembered so that a load nested within another hands control back
  // to the outer one.
  TktxXMLSerializer* saved = report ? report->CurrentSerializer : nullptr;
  if (report)
    report->CurrentSerializer = &serializer;
  // The clean-up must run even when reading throws, as CurrentSerializer would otherwise point to
  // a local object that is gone. Without a report the collected error lines are dropped.
  TryFinally([&] { serializer.ReadComponentTree(this, item); },
             [&] {
               if (report) {
                 report->CurrentSerializer = saved;
                 report->AppendErrors(&serializer.Errors);
               }
             });
}

void TktxComponent::SaveToStream(TStream* stream, bool saveChildren, bool saveDefaultValues,
                                 bool expandInherited) {
  SaveTo(stream, nullptr, saveChildren, saveDefaultValues, expandInherited);
}

void TktxComponent::SaveTo(TStream* stream, TktxXMLItem* item, bool saveChildren,
                           bool saveDefaultValues, bool expandInherited) {
  TktxXMLSerializer serializer(stream);
  serializer.Owner = OwnerReport();
  serializer.WriteDefaults = saveDefaultValues;
  serializer.WriteComponentTree(this, saveChildren, expandInherited, item);
}

void TktxComponent::Assign(TPersistent* source) {
  auto* component = ComponentAs<TktxComponent>(source);
  // A source that is null, of another kind or this object itself is ignored without an error.
  if (!component || component == this)
    return;
  if (ComponentAs<TktxReport>(this) || ComponentAs<TktxReport>(component)) {
    // A report saves and loads itself in its own way.
    TMemoryStream stream;
    component->SaveToStream(&stream, false, true, false);
    stream.SetPosition(0);
    LoadFromStream(&stream);
    return;
  }
  // The element the stream would carry, handed over without writing and
  // parsing its text.
  TktxXMLItem item;
  // Defaults are written too, so that a property at its default in the source overwrites a
  // different value here. Children are not written, yet loading starts with Clear, so this object
  // loses its own and gains none.
  component->SaveTo(nullptr, &item, false, true, false);
  LoadFrom(nullptr, &item);
}

void TktxComponent::CloneFrom(TktxComponent* source, bool expandInherited) {
  TMemoryStream stream;
  // Unlike Assign, this saves the children as well, and the stream must be rewound before it is
  // read.
  source->SaveToStream(&stream, true, true, expandInherited);
  stream.SetPosition(0);
  LoadFromStream(&stream);
}

AnsiString TktxComponent::GetBaseName() const {
  // Set here, not in the constructor, where the class is not yet the
  // object's own.
  return BaseName.empty() ? BaseNameOf(ClassName(), "View") : BaseName;
}

AnsiString TktxComponent::Diff(TktxComponent* source) {
  return DiffBaseAttrs(source);
}

AnsiString TktxComponent::DiffBaseAttrs(TktxComponent* source) {
  AnsiString text;
  auto add = [&text](const char* name, const AnsiString& value) { AddDiffAttr(text, name, value); };
  auto boolText = [](bool b) { return AnsiString(b ? "1" : "0"); };
  // The values written are this object's, not the source's: Left 10 in the source and 12 here
  // gives l="12", and equal values give nothing.
  if (AttrDiffers(source->FLeft, FLeft))
    add("l", FloatText(FLeft));
  // A band's top is written even when it equals the source's.
  if (ComponentAs<const TktxBand>(this) || AttrDiffers(source->FTop, FTop))
    add("t", FloatText(FTop));
  if (AttrDiffers(source->FWidth, FWidth)) {
    // The width of a text object that sizes itself is left out, as it follows from the text.
    const TktxTextObject* memo = TextObject();
    if (!(memo && memo->AutoWidth()))
      add("w", FloatText(FWidth));
  }
  if (AttrDiffers(source->FHeight, FHeight))
    add("h", FloatText(FHeight));
  if (source->FVisible != FVisible)
    add("Visible", boolText(FVisible));
  // A font taken from the parent is not described; the ParentFont attribute below records a change
  // of that flag.
  if (!FParentFont) {
    TFont* a = source->Font();
    TFont* b = Font();
    if (a->Name() != b->Name())
      add("Font.Name", EscapeXMLText(b->Name()));
    if (a->Size() != b->Size())
      add("Font.Size", IntToStr(b->Size()));
    if (a->Color() != b->Color())
      add("Font.Color", IntToStr(b->Color()));
    if (!(a->Style() == b->Style()))
      add("Font.Style", IntToStr(Integer(b->Style().Bits().to_ulong())));
    if (a->Charset() != b->Charset())
      add("Font.Charset", IntToStr(b->Charset()));
  }
  if (source->FParentFont != FParentFont)
    add("ParentFont", boolText(FParentFont));
  if (source->Tag() != Tag())
    add("Tag", IntToStr(Int64(Tag())));
  return text;
}

AnsiString FullAttrs(TktxComponent* obj, TktxComponent* source) {
  TStringStream element;
  TktxXMLSerializer serializer(&element);
  serializer.Owner = obj->OwnerReport();
  serializer.WriteComponentElement(obj);
  AnsiString text = element.DataString();
  // Everything up to the first blank is the opening bracket and the class name. An element without
  // attributes has no blank and gives an empty text.
  const size_t blank = text.find(' ');
  text = blank == AnsiString::npos ? AnsiString() : text.substr(blank + 1);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "/>") == 0)
    text.resize(text.size() - 2);
  // Calls DiffBaseAttrs and not the virtual Diff, so attributes that a descendant adds in Diff are
  // not part of this text.
  if (source)
    text += " " + obj->DiffBaseAttrs(source);
  if (obj->ClassName() == "TktxNullBand")
    text += " l=\"" + FloatToStr(obj->Left()) + "\" t=\"" + FloatToStr(obj->Top()) + "\"";
  return text;
}

// ---------------------------------------------------------------------------
// TktxReportComponent, TktxDialogComponent

void TktxReportComponent::BeforePrint() {
  // There is one slot, so a second call before AfterPrint overwrites the first. AfterPrint without
  // an earlier BeforePrint would set all bounds to zero.
  SavedBounds = TktxSavedBounds{Left(), Top(), Width(), Height()};
}

void TktxReportComponent::AfterPrint() {
  SetBounds(SavedBounds.Left, SavedBounds.Top, SavedBounds.Width, SavedBounds.Height);
}

TktxReportComponent::TExtRect TktxReportComponent::GetRealBounds() const {
  return TExtRect{AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height()};
}

TktxDialogComponent::TktxDialogComponent(TComponent* owner) : TktxReportComponent(owner) {
  SetWidth(28);
  SetHeight(28);
  ObjectStyle.Exclude(osPrepared);
}

// The wrapped component is destroyed before the base destructor takes this object out of its
// parent.
TktxDialogComponent::~TktxDialogComponent() = default;

void TktxDialogComponent::DefineProperties(TFiler* filer) {
  const bool inReport = OwnerReport() != nullptr;
  // Positions are stored as whole numbers, so 12.6 comes back as 13, and only when the object
  // stands in a report.
  filer->DefineProperty(
      "pLeft", [this](TReader* reader) { SetLeft(Extended(reader->ReadInteger())); },
      [this](TWriter* writer) { writer->WriteInteger(Int64(std::nearbyint(Left()))); }, inReport);
  filer->DefineProperty(
      "pTop", [this](TReader* reader) { SetTop(Extended(reader->ReadInteger())); },
      [this](TWriter* writer) { writer->WriteInteger(Int64(std::nearbyint(Top()))); }, inReport);
}

void TktxDialogComponent::Draw(TCanvas* canvas, Extended, Extended, Extended, Extended) {
  // The size is forced back to 28 at each drawing, whatever was set meanwhile. Scale and offsets
  // are ignored, so the box stands at the unscaled Left and Top.
  SetWidth(28);
  SetHeight(28);
  const Integer left = Integer(std::nearbyint(Left()));
  const Integer top = Integer(std::nearbyint(Top()));
  canvas->Brush()->SetColor(clBtnFace);
  TRect box{left, top, left + 28, top + 28};
  canvas->FillRect(box);
  DrawEdge(canvas->Handle(), box, EDGE_RAISED, BF_RECT);
  canvas->Font()->SetName("Tahoma");
  canvas->Font()->SetSize(8);
  canvas->Font()->SetColor(clBlack);
  canvas->Font()->SetStyle(TFontStyles{});
  canvas->Brush()->SetColor(clWindow);
  // Measured only after the font is set, since the width depends on it. The name is centred under
  // the box: 48 wide below a box at 100, it starts at 90 and both have their middle at 114.
  const Integer width = canvas->TextWidth(Name());
  canvas->TextOut(left - (width - 28) / 2, top + 28 + 4, Name());
}

void SetHeldDataSet(TktxComponent* holder, TktxDataSet*& dataSet, AnsiString& name,
                    TktxDataSet* value) {
  // The old notification is removed before the new one is requested, so assigning the same dataset
  // again leaves the holder registered.
  if (dataSet)
    dataSet->RemoveFreeNotification(holder);
  dataSet = value;
  if (value)
    value->FreeNotification(holder);
  // Clearing the dataset clears the name too, which SetHeldDataSetName has to make good.
  name = value ? value->UserName() : AnsiString();
}

AnsiString HeldDataSetName(const TktxDataSet* dataSet, const AnsiString& name) {
  // The live name wins, so a dataset renamed after it was assigned is reported under its new name.
  return dataSet ? dataSet->UserName() : name;
}

void SetHeldDataSetName(TktxComponent* holder, TktxDataSet*& dataSet, AnsiString& name,
                        const AnsiString& value) {
  name = value;
  TktxDataSet* found = holder->FindDataSet(dataSet, value);
  if (found != dataSet) {
    SetHeldDataSet(holder, dataSet, name, found);
    // When the dataset held is replaced by none, SetHeldDataSet has just emptied the name; storing
    // it again keeps it for a dataset that appears later. It also keeps the spelling given by the
    // caller when one was found.
    name = value;
  }
}
