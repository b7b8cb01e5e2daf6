// Band stacking: after every change the horizontal bands of a report page
// are sorted into printing order and stacked one below the other, each
// object goes into the band its top lies in, and on a dialog page controls
// nest into the container controls they are dropped on.
#include <algorithm>

#include "platform/runtime/Format.h"
#include "platform/runtime/MathUtils.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxDialogControl.h"

namespace {

// Puts a page's objects in order after a change. AdjustBands lists the horizontal bands, sorts
// them by SortKey, pulls child bands in behind their parents and sets the tops from that order.
// Objects are assigned after that, because they are matched against the new tops: ReparentBand
// empties a band and refills it by position, while NestDialogControl looks for a container under a
// control. FitBandToObjects stands apart and enlarges one band to hold its contents.
enum class TBandGroup { bgTop, bgMiddle, bgBottom };

struct TStackedBand {
  AnsiString Key;
  TktxBand* Band;
  TBandGroup Group = TBandGroup::bgMiddle;
};

// Bands with a fixed place get constants, 0 to 0.02 at the start and 99999 upwards at the end. The
// rest sort by distance from zero, so a Top of -30 counts as 30.
Extended SortKey(TktxBand* band, bool titleBeforeHeader) {
  if (dynamic_cast<TktxPageHeader*>(band))
    return titleBeforeHeader ? 0.01L : 0;
  if (dynamic_cast<TktxReportTitle*>(band))
    return titleBeforeHeader ? 0 : 0.01L;
  if (dynamic_cast<TktxColumnHeader*>(band))
    return 0.02L;
  if (dynamic_cast<TktxColumnFooter*>(band))
    return 99999;
  if (dynamic_cast<TktxReportSummary*>(band))
    return 100000;
  if (dynamic_cast<TktxPageFooter*>(band))
    return 100001;
  return band->Top() < 0 ? -band->Top() : band->Top();
}

TBandGroup GroupOf(TktxBand* band) {
  if (dynamic_cast<TktxPageHeader*>(band) || dynamic_cast<TktxReportTitle*>(band) ||
      dynamic_cast<TktxColumnHeader*>(band))
    return TBandGroup::bgTop;
  if (dynamic_cast<TktxPageFooter*>(band) || dynamic_cast<TktxReportSummary*>(band) ||
      dynamic_cast<TktxColumnFooter*>(band))
    return TBandGroup::bgBottom;
  return TBandGroup::bgMiddle;
}

Integer IndexOfBand(const std::vector<TStackedBand>& list, const TktxBand* band) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Band == band)
      return static_cast<Integer>(i);
  return -1;
}

// Sets a value while the object's restrictions are lifted for the moment.
template <typename F>
void Unrestricted(TktxComponent* obj, F change) {
  const TktxRestrictions saved = obj->Restrictions;
  obj->Restrictions = TktxRestrictions();
  // An exception from the change still puts the restrictions back before it travels on.
  try {
    change();
  } catch (...) {
    obj->Restrictions = saved;
    throw;
  }
  obj->Restrictions = saved;
}

}  // namespace

void TktxDesignerWorkspace::AdjustBands(bool stick) {
  if (!Objects)
    return;
  auto* reportPage = dynamic_cast<TktxReportPage*>(Page);
  const bool titleBeforeHeader = reportPage ? reportPage->TitleBeforeHeader : true;

  // 1. Sort keys, kept as text as "%9.2f" writes them.
  std::vector<TStackedBand> list;
  for (Integer i = 0; i < Objects->Count(); ++i) {
    auto* band = dynamic_cast<TktxBand*>(ObjectAt(Objects, i));
    if (band && !band->Vertical)
      list.push_back({Format("%9.2f", {SortKey(band, titleBeforeHeader)}), band});
  }
  // Text order matches number order because the keys are padded to nine characters, so 50.00 comes
  // before 120.00; this holds up to 999999.99. Equal keys keep their order in Objects.
  std::stable_sort(list.begin(), list.end(),
                   [](const TStackedBand& a, const TStackedBand& b) { return a.Key < b.Key; });

  // 2. Child bands follow their parents in chain order.
  for (Integer i = 0; i < Integer(list.size()); ++i) {
    list[i].Key.clear();
    const Integer c = IndexOfBand(list, list[i].Band->Child());
    if (c < 0 || c == i + 1)
      continue;
    TStackedBand child = list[c];
    list.erase(list.begin() + c);
    // Taking out a child that stood before its parent shifts the parent one place left. For C, P,
    // X with i = 1 and c = 0, erasing leaves P, X, i drops to 0 and C goes in at 1: P, C, X. The
    // loop then reaches C and handles its own child.
    if (c < i)
      --i;
    list.insert(list.begin() + i + 1, child);
  }

  // 3. Groups: a chain of child bands shares its parent's group.
  std::vector<bool> grouped(list.size(), false);
  for (size_t i = 0; i < list.size(); ++i) {
    if (grouped[i])
      continue;
    list[i].Group = GroupOf(list[i].Band);
    grouped[i] = true;
    for (TktxBand* b = list[i].Band->Child(); b; b = b->Child()) {
      const Integer c = IndexOfBand(list, b);
      // Ends the walk at a band that already has a group, which also stops a chain that loops back
      // on itself.
      if (c < 0 || grouped[c])
        break;
      list[c].Group = list[i].Group;
      grouped[c] = true;
    }
  }

  // 4 and 5. Stack the bands.
  Extended gap = 0;
  switch (GridType) {
    case gtPixels:
      gap = 40;
      break;
    case gtCentimeters:
      gap = kt1cm;
      break;
    case gtInches:
      gap = 0.4L * kt1in;
      break;
    case gtCharacters:
      gap = kt1CharY;
      break;
    case gtDialog:
    case gtData:
      gap = 0;
      break;
  }
  if (!FreeBandsPlacement && GridY > 0) {
    for (size_t i = 0; i < list.size(); ++i) {
      TktxBand* band = list[i].Band;
      if (i == 0) {
        band->SetTop(Round8(BandHeaderHeight));
        continue;
      }
      const TStackedBand& prev = list[i - 1];
      // True on leaving the top group or entering the bottom one; a top band followed directly by
      // a bottom band still gets a single gap.
      const bool groupChange =
          (prev.Group == TBandGroup::bgTop && list[i].Group != TBandGroup::bgTop) ||
          (list[i].Group == TBandGroup::bgBottom && prev.Group != TBandGroup::bgBottom);
      // With a previous band at 20, height 53, header 20, BandsGap 4 and GridY 10, bottom is 97
      // and rounds to 100. A gap of 40, added after the rounding, makes it 140.
      const Extended bottom = prev.Band->Top() + prev.Band->Height() + BandHeaderHeight + BandsGap;
      band->SetTop(Round8(Round(bottom / GridY) * GridY + (groupChange ? gap : 0)));
    }
  }

  // 6. Parent the objects.
  for (Integer i = 0; i < Objects->Count(); ++i) {
    TktxReportComponent* obj = ObjectAt(Objects, i);
    if (auto* band = dynamic_cast<TktxBand*>(obj))
      ReparentBand(band, stick);
    else if (dynamic_cast<TktxDialogControl*>(obj))
      NestDialogControl(i);
  }

  // 7. Bands first: objects are drawn over them.
  std::vector<Pointer> bands, others;
  for (Pointer item : Objects->List())
    (dynamic_cast<TktxBand*>(static_cast<TObject*>(item)) ? bands : others).push_back(item);
  bands.insert(bands.end(), others.begin(), others.end());
  for (Integer i = 0; i < Integer(bands.size()); ++i)
    Objects->SetItem(i, bands[i]);
}

void TktxDesignerWorkspace::ReparentBand(TktxBand* band, bool stick) {
  if (band->Vertical)
    return;
  // The loop relies on SetParent taking the child out of this band's list. Top is made absolute
  // while the old parent still counts, so the child keeps its place on the page.
  while (!band->Objects().empty()) {
    TktxComponent* child = band->Objects().front();
    Unrestricted(child, [&] {
      child->SetTop(child->AbsTop());
      child->SetParent(band->Parent());
    });
  }
  if (!stick)
    return;
  for (Integer i = 0; i < Objects->Count(); ++i) {
    auto* view = dynamic_cast<TktxView*>(ObjectAt(Objects, i));
    if (!view)
      continue;
    const Extended top = view->AbsTop();
    // The top edge alone decides, with a little slack at both ends. For a band at 100 with height
    // 50, a view at 120 goes in with Top 20, and one at exactly 150 still counts as inside.
    if (top >= band->Top() - 0.0001L && top < band->Top() + band->Height() + 0.0001L)
      Unrestricted(view, [&] {
        view->SetTop(top - band->Top());
        view->SetParent(band);
      });
  }
}

void TktxDesignerWorkspace::NestDialogControl(Integer index) {
  auto* c = static_cast<TktxDialogControl*>(ObjectAt(Objects, index));
  // Searches backwards, so the nearest earlier container that holds the control's top left corner
  // wins. A control at left 130, top 90 over a container at 100, 50 ends up at 30, 40 inside it.
  for (Integer i = index - 1; i >= 0; --i) {
    auto* p = dynamic_cast<TktxDialogControl*>(ObjectAt(Objects, i));
    if (!p || p == c || !p->Control() || !p->Control()->ControlStyle().Contains(csAcceptsControls))
      continue;
    if (c->AbsLeft() >= p->AbsLeft() && c->AbsTop() >= p->AbsTop() &&
        c->AbsLeft() < p->AbsLeft() + p->Width() && c->AbsTop() < p->AbsTop() + p->Height()) {
      const Extended top = c->AbsTop() - p->AbsTop(), left = c->AbsLeft() - p->AbsLeft();
      c->SetTop(top);
      c->SetLeft(left);
      c->SetParent(p);
      return;
    }
  }
  if (c->Parent() != Page) {
    const Extended top = c->AbsTop(), left = c->AbsLeft();
    c->SetTop(top);
    c->SetLeft(left);
    c->SetParent(Page);
    BringToFront();
  }
}

void TktxDesignerWorkspace::FitBandToObjects(TktxBand* band) {
  // a is the lowest bottom; b is the top that sticks out furthest above the band, or 0. Children
  // at -10 with height 30 and at 40 with height 20 give a = 60 and b = -10: the band grows to at
  // least 70 and the tops move to 0 and 50.
  Extended a = 0, b = 0;
  for (TktxComponent* child : band->Objects()) {
    auto* view = dynamic_cast<TktxView*>(child);
    if (view && (view->Align == baBottom || view->Align == baClient))
      continue;
    a = std::max(a, child->Top() + child->Height());
    b = std::min(b, child->Top());
  }
  if (band->Height() < a - b)
    band->SetHeight(a - b);
  if (b < 0)
    for (TktxComponent* child : band->Objects())
      child->SetTop(child->Top() - b);
}
