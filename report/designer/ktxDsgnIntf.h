// The designer's process-wide registries: the report objects of the object
// palette, the component editors, the property editors, the export filters
// and the report wizards. Each registry is created on first use of its
// getter, so any unit may register from its start-up code.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Sets.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxClass.h"

class TBitmap;
class TMenu;
class TMenuItem;
class TktxComponent;

// The kinds of page a report object may be placed on.
enum class TktxPageKind { pkDataPage, pkReportPage, pkDialogPage, pkDMPPage };
using enum TktxPageKind;
using TktxPageKinds = TSet<TktxPageKind, 8>;

// ---------------------------------------------------------------------------
// Report objects

struct TktxObjectItem {
  // The object class; nullptr marks a category entry.
  TClass ClassRef = nullptr;
  // A palette image supplied by the registering unit; not owned.
  TBitmap* ButtonBitmap = nullptr;
  Integer ButtonImageIndex = -1;
  // The name of the resource text holding the hint; empty: the class's own
  // description.
  AnsiString ButtonHint;
  // For an object: the category whose drop-down lists it (empty: a button
  // of its own); for a category entry: the category's name.
  AnsiString CategoryName;
  // Tells apart several palette entries of one class.
  Word Flags = 0;
  TktxPageKinds Kinds;
};

class TktxObjectCollection {
 public:
  // Adds a palette entry, unless the class is registered with these Flags
  // already; also makes the class creatable by name. Empty Kinds are
  // derived from the class.
  void RegisterObject(TClass classRef, TBitmap* buttonBitmap, const AnsiString& buttonHint,
                      const AnsiString& categoryName, Word flags, Integer buttonImageIndex,
                      TktxPageKinds kinds, TObjectFactory factory = nullptr);
  template <typename T>
  void RegisterObject(TBitmap* buttonBitmap, const AnsiString& buttonHint,
                      const AnsiString& categoryName, Word flags, Integer buttonImageIndex,
                      TktxPageKinds kinds) {
    RegisterObject(T::StaticClass(), buttonBitmap, buttonHint, categoryName, flags,
                   buttonImageIndex, kinds,
                   [](TComponent* owner) -> TObject* { return new T(owner); });
  }
  void AddCategory(const AnsiString& categoryName, TBitmap* buttonBitmap,
                   const AnsiString& buttonHint, Integer buttonImageIndex);
  // Removes every entry of the class (all its variants).
  void Unregister(TClass classRef);

  Integer Count() const { return Integer(FItems.size()); }
  // A bad index raises EListError.
  TktxObjectItem* GetItems(Integer index) const;
  // The palette image index of the first entry of exactly this class; -1
  // when the class has none.
  Integer ImageIndexOf(TClass classRef) const;

 private:
  std::vector<std::unique_ptr<TktxObjectItem>> FItems;
};

// ---------------------------------------------------------------------------
// Component editors

class TktxComponentEditor : public TObject {
  RUNTIME_CLASS(TktxComponentEditor, TObject)
 public:
  // menu is the popup menu that FillMenu fills; nullptr when the editor is
  // created to act.
  TktxComponentEditor(TktxComponent* component, TktxCustomDesigner* designer, TMenu* menu);

  // The double-click action; true when the object changed.
  virtual bool Edit() { return false; }
  virtual bool CanEdit() { return false; }
  virtual void FillMenu() {}
  // Carries out the menu item with that tag; true when something changed.
  virtual bool RunMenuItem(Integer /*tag*/, bool /*newState*/) { return false; }

  TktxComponent* Component = nullptr;
  TktxCustomDesigner* Designer = nullptr;
  TMenu* Menu = nullptr;

 protected:
  // A new item of Menu with that caption, tag and check mark.
  TMenuItem* AddMenuItem(const AnsiString& caption, Integer tag, bool marked);
};

using TktxComponentEditorFactory = std::function<std::unique_ptr<TktxComponentEditor>(
    TktxComponent*, TktxCustomDesigner*, TMenu*)>;

struct TktxComponentEditorItem {
  TClass ComponentClass = nullptr;
  TClass EditorClass = nullptr;
  TktxComponentEditorFactory CreateEditor;
};

class TktxComponentEditorCollection {
 public:
  void Register(TClass componentClass, TClass editorClass, TktxComponentEditorFactory factory);
  template <typename Editor>
  void Register(TClass componentClass) {
    Register(componentClass, Editor::StaticClass(),
             [](TktxComponent* c, TktxCustomDesigner* d, TMenu* m) {
               return std::unique_ptr<TktxComponentEditor>(new Editor(c, d, m));
             });
  }
  // An editor of the exact class's registration, else of the matching
  // ancestor registered last; nullptr when none applies.
  std::unique_ptr<TktxComponentEditor> CreateEditorFor(TktxComponent* component,
                                                       TktxCustomDesigner* designer, TMenu* menu);

  Integer Count() const { return Integer(FItems.size()); }
  TktxComponentEditorItem* GetItems(Integer index) const;

 private:
  std::vector<std::unique_ptr<TktxComponentEditorItem>> FItems;
};

// ---------------------------------------------------------------------------
// Property editors

struct TktxPropertyEditorItem {
  // nullptr, nullptr and empty match anything of their kind.
  PTypeInfo PropertyType = nullptr;
  TClass ComponentClass = nullptr;
  AnsiString PropertyName;
  // nullptr hides the matching properties.
  TClass EditorClass = nullptr;
};

class TktxPropertyEditorCollection {
 public:
  void Register(PTypeInfo propertyType, TClass componentClass, const AnsiString& propertyName,
                TClass editorClass);
  void SetEventEditor(TClass editorClass);
  // The index of the registration that serves the property; -1 for the
  // default editor of its kind.
  Integer FindEditor(PTypeInfo propertyType, const TObject* component,
                     const AnsiString& propertyName) const;

  Integer Count() const { return Integer(FItems.size()); }
  TktxPropertyEditorItem* GetItems(Integer index) const;
  Integer EventEditorIndex = -1;

 private:
  std::vector<std::unique_ptr<TktxPropertyEditorItem>> FItems;
};

// Hides each of the ";"-separated property names on the class and its
// descendants.
void ktxHideClassProperties(TClass componentClass, const AnsiString& names);

// ---------------------------------------------------------------------------
// Wizards

struct TktxWizardItem {
  TClass ClassRef = nullptr;
  TBitmap* ButtonBitmap = nullptr;
  // -1: add ButtonBitmap to the image list and use its index.
  Integer ButtonImageIndex = -1;
  // Also shown on the designer's extra-tools toolbar.
  bool IsToolbarWizard = false;
  // The class's description and maker, set by the typed Register; without
  // them the class name is shown and the class registry makes the wizard.
  AnsiString (*Description)() = nullptr;
  TktxCustomWizard* (*Make)(TComponent* owner) = nullptr;
};

class TktxWizardCollection {
 public:
  void Register(TClass classRef, Integer buttonImageIndex);
  // Registers the wizard class W with its description and maker.
  template <class W>
  void Register(Integer buttonImageIndex) {
    Register(W::StaticClass(), buttonImageIndex);
    for (const auto& item : FItems)
      if (item->ClassRef == W::StaticClass()) {
        item->Description = [] { return W(nullptr).GetDescription(); };
        item->Make = [](TComponent* owner) -> TktxCustomWizard* { return new W(owner); };
      }
  }
  void Unregister(TClass classRef);

  Integer Count() const { return Integer(FItems.size()); }
  TktxWizardItem* GetItems(Integer index) const;

 private:
  std::vector<std::unique_ptr<TktxWizardItem>> FItems;
};

// ---------------------------------------------------------------------------
// The getters. The export-filter registry is the engine's own
// (TktxExportFilterCollection), which every filter joins on construction.

TktxObjectCollection* ktxGetObjectRegistry();
TktxComponentEditorCollection* ktxGetComponentEditorRegistry();
TktxPropertyEditorCollection* ktxGetPropertyEditorRegistry();
TktxExportFilterCollection* ktxGetExportFilterRegistry();
TktxWizardCollection* ktxGetWizardRegistry();

// Frees every registry with its items, as the unit's shutdown does; a later
// getter call creates a fresh empty registry.
void ktxFreeDesignerRegistries();
