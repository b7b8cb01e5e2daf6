// The base of every report object: the tree of objects, names, bounds in
// pixels of 1/96 inch, the font, restrictions and flags, loading and saving
// through the template serializer, copying, and the attribute difference
// text by which prepared pages keep an object.
#pragma once

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Messages.h"

RUNTIME_EXCEPTION(EDuplicateName, EComponentError)

enum class TktxRestriction { rfDontModify, rfDontSize, rfDontMove, rfDontDelete, rfDontEdit };
RUNTIME_ENUM_TYPE(TktxRestriction, rfDontModify, rfDontSize, rfDontMove, rfDontDelete, rfDontEdit)
using enum TktxRestriction;
using TktxRestrictions = TSet<TktxRestriction, 8>;
RUNTIME_SET_TYPE(TktxRestrictions, TktxRestriction)

enum class TktxObjectStyleFlag { osContainer, osPrepared, osWriteAll };
using enum TktxObjectStyleFlag;
using TktxObjectStyle = TSet<TktxObjectStyleFlag, 8>;

// What a text object offers the serializer and the difference text: its
// Unicode text (the "Text" attribute, UTF-8 in the file) and whether its
// width follows the text.
class TktxTextObject {
 public:
  virtual ~TktxTextObject() = default;
  virtual WideString MemoText() const = 0;
  virtual void SetMemoText(const WideString& value) = 0;
  virtual bool AutoWidth() const { return false; }
};

class TktxXMLSerializer;
class TktxXMLItem;
class TktxDataSet;
class TktxPage;

class TktxComponent : public TComponent {
  RUNTIME_CLASS(TktxComponent, TComponent)
 public:
  // With a report object as owner, the object joins that object's report
  // and becomes its child; any other owner just owns it.
  explicit TktxComponent(TComponent* owner);
  // The designer's constructor: restrictions apply to the object.
  static void MarkForDesigner(TktxComponent* object) { object->IsDesigning = true; }
  ~TktxComponent() override;

  void Assign(TPersistent* source) override;
  void SetName(const AnsiString& value) override;
  // Replaces this object's properties and children by source's.
  void CloneFrom(TktxComponent* source, bool expandInherited);

  TFont* Font() const { return &FFont; }
  virtual void SetFont(TFont* value);
  bool ParentFont() const { return FParentFont; }
  virtual void SetParentFont(bool value);
  TktxComponent* Parent() const { return FParent; }
  virtual void SetParent(TktxComponent* value);
  const std::vector<TktxComponent*>& Objects() const { return FObjects; }
  // For one output, lists objects of another parent as this object's own
  // without taking them: they keep their parent, their place among its
  // objects and the font they take from it. The listing must end before
  // this object is freed, which would free whatever it lists.
  void ListObjects(const std::vector<TktxComponent*>& objects) { FObjects = objects; }
  void EndListing() { FObjects.clear(); }
  // Moves a child to another place among the children.
  void SetChildIndex(TktxComponent* child, Integer index);
  // Every descendant in pre-order, refilled on each call.
  const std::vector<TktxComponent*>& AllObjects();

  Extended Left() const { return FLeft; }
  Extended Top() const { return FTop; }
  Extended Width() const { return FWidth; }
  Extended Height() const { return FHeight; }
  virtual void SetLeft(Extended value);
  virtual void SetTop(Extended value);
  virtual void SetWidth(Extended value);
  virtual void SetHeight(Extended value);
  void SetBounds(Extended left, Extended top, Extended width, Extended height);
  Extended AbsLeft() const;
  Extended AbsTop() const;
  // Whether the children's page positions add this object's; a dialog
  // page's controls sit in its window instead.
  virtual bool OffsetsChildren() const { return true; }
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool value) { FVisible = value; }
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer value) { FGroupIndex = value; }

  bool IsDesigning = false;
  bool IsLoading = false;
  bool IsPrinting = false;
  bool IsWriting = false;
  TktxRestrictions Restrictions;
  AnsiString Description;
  bool FromAncestor = false;
  TktxObjectStyle ObjectStyle{osPrepared};
  AnsiString SourceAlias;
  // The start of new names of the class; empty for the default.
  AnsiString BaseName;
  // BaseName, or by default the class name without "Tktx" and "View"
  // ("Memo" for a text object).
  AnsiString GetBaseName() const;
  TktxComponent* SourceObject = nullptr;

  bool IsInherited() const;
  bool IsLoadingNow() const;
  // The object itself or its nearest parent that is a report.
  TktxComponent* OwnerReport();
  // The object itself or its nearest parent that is a page; nil when none.
  TktxPage* Page();
  // The first descendant of the name (case ignored), or nullptr.
  TktxComponent* FindObject(const AnsiString& name);
  // BaseName and the smallest free number in the report (or parent).
  void CreateUniqueName();
  // The dataset of this user name for the object's report: from the
  // report's list, or from the process-wide list when there is no report or
  // the report asks for it.
  TktxDataSet* FindDataSet(TktxDataSet* dataSet, const AnsiString& name);
  // Places the child views by their Align (see TktxAlign).
  void AlignChildren();

  virtual void FontChanged();
  virtual const std::vector<TktxComponent*>& GetChildList() { return FObjects; }
  virtual AnsiString GetDescription() const { return ClassName(); }
  virtual void ExcludedFromPreview() {}
  virtual void BeforeStartReport() {}
  // Frees the children, except those from an ancestor report, which are
  // cleared themselves.
  virtual void Clear();
  virtual void LoadFromStream(TStream* stream);
  virtual void SaveToStream(TStream* stream, bool saveChildren = true,
                            bool saveDefaultValues = false, bool expandInherited = false);
  virtual void DataRowPrinted(TktxComponent*) {}
  virtual void AfterPaste() {}
  // The attributes that differ from source, each as ' name="value"'.
  virtual AnsiString Diff(TktxComponent* source);
  AnsiString DiffBaseAttrs(TktxComponent* source);
  // The object as a TktxTextObject, null when it is none. Text objects
  // answer it themselves, far cheaper than the cross-cast.
  virtual TktxTextObject* TextObject() { return dynamic_cast<TktxTextObject*>(this); }
  virtual bool AcceptChild(TktxComponent*) { return false; }
  // Designer hooks of objects with the container style (osContainer): a
  // press at a pixel of the design surface (True: the object handles the
  // following moves and the release itself), a move and a release.
  virtual bool MouseDownInContainer(TComponent*, Integer, Integer) { return false; }
  virtual void MouseMoveInContainer(TComponent*, Integer, Integer) {}
  virtual void MouseUpInContainer(TComponent*, Integer, Integer) {}

  // The serializer of a template load in progress (meaningful on reports).
  TktxXMLSerializer* CurrentSerializer = nullptr;
  // Takes the lines of what went wrong while loading (a report keeps them).
  virtual void AppendErrors(const TStrings*) {}

 protected:
  bool InheritsFromName(const char* className) const;

 private:
  // LoadFromStream and SaveToStream, or with item given, the element
  // alone without its document.
  void LoadFrom(TStream* stream, TktxXMLItem* item);
  void SaveTo(TStream* stream, TktxXMLItem* item, bool saveChildren, bool saveDefaultValues,
              bool expandInherited);
  using TNameIndex = std::unordered_map<AnsiString, std::vector<TktxComponent*>>;
  // Adds or takes out object's name in this object's index.
  void IndexName(TktxComponent* object, const AnsiString& name, bool add);
  // Adds or takes out this object and its descendants in the index of
  // ancestor and of each of its parents that has one.
  void IndexInAncestors(TktxComponent* ancestor, bool add);

  // Held in place, as the other parts of report objects: pages are
  // rebuilt from thousands of objects.
  mutable TFont FFont;
  std::vector<TktxComponent*> FObjects;
  std::vector<TktxComponent*> FAllObjects;
  TktxComponent* FParent = nullptr;
  Extended FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FParentFont = true;
  bool FVisible = true;
  Integer FGroupIndex = 0;
  // The descendants by upper-cased name, made by the first FindObject and
  // kept as objects are named, moved and freed: naming an object in a
  // report of thousands costs no walk through all of them.
  std::unique_ptr<TNameIndex> FNameIndex;
};

struct TktxSavedBounds {
  Extended Left = 0, Top = 0, Width = 0, Height = 0;
};

// The object as a T when its class is T or one of T's descendants, else
// null: the same answer as dynamic_cast, found by walking the run-time
// class chain, which costs far less where the engine asks it of every
// object of every printed row. T must declare its own RUNTIME_CLASS.
template <class T, class U>
T* ComponentAs(U* obj) {
  using Class = std::remove_const_t<T>;
  static_assert(std::is_same_v<decltype(&Class::ClassType), TClass (Class::*)() const>,
                "ComponentAs needs a class with its own RUNTIME_CLASS");
  return obj && obj->ClassType()->InheritsFrom(Class::StaticClass()) ? static_cast<T*>(obj)
                                                                     : nullptr;
}

// The base of everything placed on a page.
class TktxReportComponent : public TktxComponent {
  RUNTIME_CLASS(TktxReportComponent, TktxComponent)
 public:
  using TktxComponent::TktxComponent;

  TktxSavedBounds SavedBounds;
  std::vector<TktxComponent*> ShiftedObjects;
  // How much the object grew in the band being output.
  Extended ShiftAmount = 0;
  // The horizontal band of a cell moved into a vertical band.
  TktxComponent* OriginBand = nullptr;

  virtual void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                    Extended offsetY) = 0;
  virtual void BeforePrint();
  virtual void GetData() {}
  virtual void AfterPrint();
  virtual AnsiString GetComponentText() { return ""; }
  struct TExtRect {
    Extended Left, Top, Right, Bottom;
  };
  TExtRect GetRealBounds() const;
};

// A non-visual component of a dialog or data page (datasets and the like),
// drawn in the designer as a 28-pixel box.
class TktxDialogComponent : public TktxReportComponent {
  RUNTIME_CLASS(TktxDialogComponent, TktxReportComponent)
 public:
  explicit TktxDialogComponent(TComponent* owner);
  ~TktxDialogComponent() override;
  std::unique_ptr<TComponent> WrappedComponent;

 protected:
  // "pLeft" and "pTop", Left and Top rounded, for objects in a report.
  void DefineProperties(TFiler* filer) override;

 public:
  void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
            Extended offsetY) override;
};

// The object's whole attribute text as the serializer writes it alone (no
// class name), followed, when source is given, by a blank and the base
// difference text against it.
AnsiString FullAttrs(TktxComponent* obj, TktxComponent* source);

// True when the values differ by more than 0.0001.
bool AttrDiffers(Extended a, Extended b);
Extended RoundTo8Places(Extended x);
Integer ShiftStateToInt(TShiftState shift);

// A holder's dataset, kept both as the object and as its user name: the
// name stays while no dataset of that name is found (templates name their
// datasets before the datasets exist). The holder hears when the dataset
// is freed.
void SetHeldDataSet(TktxComponent* holder, TktxDataSet*& dataSet, AnsiString& name,
                    TktxDataSet* value);
AnsiString HeldDataSetName(const TktxDataSet* dataSet, const AnsiString& name);
void SetHeldDataSetName(TktxComponent* holder, TktxDataSet*& dataSet, AnsiString& name,
                        const AnsiString& value);
