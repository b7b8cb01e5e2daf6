/*
 * Checks how the designer's registries of object classes, component editors, property editors,
 * wizards and export filters store entries and which entry a lookup picks. The registries are
 * reached through global getters, so the fixture frees them around each test, and the expected
 * indexes and counts depend on the order of the calls within that test. The small classes at the
 * top exist to be registered and then recognised by their class. The export filter tests compare
 * with a count taken at their start instead of assuming an empty list.
 */
#include <gtest/gtest.h>

#include "platform/ui/Menus.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDBSet.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"

namespace {

// Registered with no page kinds, this class shows what a descendant of TktxDialogControl is given.
class TTestButton : public TktxDialogControl {
  RUNTIME_CLASS(TTestButton, TktxDialogControl)
 public:
  using TktxDialogControl::TktxDialogControl;
};

class TTestEditor : public TktxComponentEditor {
  RUNTIME_CLASS(TTestEditor, TktxComponentEditor)
 public:
  using TktxComponentEditor::TktxComponentEditor;
};
class TTestMemoEditor : public TTestEditor {
  RUNTIME_CLASS(TTestMemoEditor, TTestEditor)
 public:
  using TTestEditor::TTestEditor;
};
class TTestViewEditor : public TTestEditor {
  RUNTIME_CLASS(TTestViewEditor, TTestEditor)
 public:
  using TTestEditor::TTestEditor;
  // The caption, the tag 52 and the check mark are read back from the popup menu in the component
  // editor test.
  void FillMenu() override { AddMenuItem("Видимый"_a, 52, true); }
};

class DesignerRegistries : public testing::Test {
 protected:
  // Freed before the test as well as after it, so that registrations made earlier in the process
  // do not shift the indexes.
  void SetUp() override { ktxFreeDesignerRegistries(); }
  void TearDown() override { ktxFreeDesignerRegistries(); }
};

TEST_F(DesignerRegistries, ObjectRegistryKeepsOneEntryPerClassAndVariant) {
  TktxObjectCollection* r = ktxGetObjectRegistry();
  r->RegisterObject<TktxLineView>(nullptr, "", "Линии"_a, 0, 5, {});
  r->RegisterObject<TktxLineView>(nullptr, "", "Линии"_a, 0, 9, {});
  r->RegisterObject<TktxLineView>(nullptr, "", "Линии"_a, 1, 6, {});
  r->AddCategory("Линии"_a, nullptr, "", 3);
  r->AddCategory("Линии"_a, nullptr, "", 3);
  // The repeated variant 0 is dropped, variant 1 gets its own entry, and both category calls are
  // kept although they are identical: 2 + 2 = 4.
  ASSERT_EQ(r->Count(), 4);
  EXPECT_EQ(r->GetItems(0)->ButtonImageIndex, 5);
  EXPECT_EQ(r->GetItems(1)->Flags, 1);
  EXPECT_EQ(r->GetItems(2)->ClassRef, nullptr);
  // Of the two entries for this class the first one answers, so the image is 5 and not 6. A class
  // with no entry of its own gives -1.
  EXPECT_EQ(r->ImageIndexOf(TktxLineView::StaticClass()), 5);
  EXPECT_EQ(r->ImageIndexOf(TktxCustomLineView::StaticClass()), -1);
  EXPECT_THROW(r->GetItems(4), EListError);

  // Registering also makes the class creatable by name for templates.
  EXPECT_EQ(GetClass("TktxLineView"), TktxLineView::StaticClass());

  // One call removes both variants of the class; the two categories remain.
  r->Unregister(TktxLineView::StaticClass());
  EXPECT_EQ(r->Count(), 2);
}

TEST_F(DesignerRegistries, EmptyKindsAreDerivedFromTheClass) {
  struct Case {
    TClass cls;
    TktxPageKinds kinds;
  } cases[] = {
      {TktxUserDataSet::StaticClass(), {pkDataPage}},
      {TktxDBDataset::StaticClass(), {pkDataPage}},
      {TTestButton::StaticClass(), {pkDialogPage}},
      {TktxMemoView::StaticClass(), {pkReportPage}},
  };
  TktxObjectCollection* r = ktxGetObjectRegistry();
  for (const Case& c : cases)
    r->RegisterObject(c.cls, nullptr, "", "", 0, 0, {});
  // Kinds that are passed in are kept exactly as given, with nothing derived from the class added
  // to them.
  r->RegisterObject(TktxDMPMemoView::StaticClass(), nullptr, "", "", 0, 2, {pkDMPPage});
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(r->GetItems(Integer(i))->Kinds == cases[i].kinds) << cases[i].cls->Name;
  EXPECT_TRUE(r->GetItems(4)->Kinds == TktxPageKinds{pkDMPPage});
}

TEST_F(DesignerRegistries, ComponentEditorExactClassWinsElseLastRegisteredAncestor) {
  TktxComponentEditorCollection* r = ktxGetComponentEditorRegistry();
  TktxMemoView memo(nullptr);
  TktxPictureView picture(nullptr);
  EXPECT_EQ(r->CreateEditorFor(&memo, nullptr, nullptr), nullptr);

  r->Register<TTestMemoEditor>(TktxMemoView::StaticClass());
  r->Register<TTestEditor>(TktxComponent::StaticClass());
  r->Register<TTestViewEditor>(TktxView::StaticClass());
  // Both ancestors were registered after the memo's own class and match it too, yet the exact
  // class wins, so order does not matter here.
  EXPECT_EQ(r->CreateEditorFor(&memo, nullptr, nullptr)->ClassType(),
            TTestMemoEditor::StaticClass());
  // Both ancestors match the picture: the one registered later serves it.
  std::unique_ptr<TktxComponentEditor> editor = r->CreateEditorFor(&picture, nullptr, nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->ClassType(), TTestViewEditor::StaticClass());
  EXPECT_EQ(editor->Component, &picture);

  TPopupMenu menu(nullptr);
  // FillMenu adds to the menu given when the editor is created, so a new editor is made; the one
  // above was given none.
  editor = r->CreateEditorFor(&picture, nullptr, &menu);
  editor->FillMenu();
  ASSERT_EQ(menu.Items()->Count(), 1);
  EXPECT_EQ(menu.Items()->Items(0)->Caption(), "Видимый"_a);
  EXPECT_EQ(menu.Items()->Items(0)->Tag(), 52);
  EXPECT_TRUE(menu.Items()->Items(0)->Checked());
}

TEST_F(DesignerRegistries, PropertyEditorLookupOrder) {
  TktxPropertyEditorCollection* r = ktxGetPropertyEditorRegistry();
  const PTypeInfo extended = TypeInfo<Extended>();
  const PTypeInfo integer = TypeInfo<Integer>();
  // The lookups return an index and no editor is created, so component editor classes serve here
  // as mere class references.
  const TClass editorA = TTestEditor::StaticClass();
  const TClass editorB = TTestMemoEditor::StaticClass();
  const TClass eventEditor = TTestViewEditor::StaticClass();
  TktxMemoView memo(nullptr);

  EXPECT_EQ(r->FindEditor(extended, &memo, "Left"), -1);
  r->Register(extended, nullptr, "", editorA);                           // 0
  r->Register(extended, nullptr, "", editorB);                           // 1
  r->Register(extended, TktxComponent::StaticClass(), "Left", editorB);  // 2
  r->Register(integer, nullptr, "Tag", editorA);                         // 3
  // The earliest type-only registration of a type wins.
  EXPECT_EQ(r->FindEditor(extended, &memo, "Width"), 0);
  // A class-and-name registration beats type-only ones, in any letter case.
  EXPECT_EQ(r->FindEditor(extended, &memo, "LEFT"), 2);
  // ... and its type is not compared.
  EXPECT_EQ(r->FindEditor(integer, &memo, "Left"), 2);
  // With no class given, the entry still applies only to its name: "tag" finds it in another
  // letter case, while "Width" of the same type finds nothing.
  EXPECT_EQ(r->FindEditor(integer, &memo, "tag"), 3);
  EXPECT_EQ(r->FindEditor(integer, &memo, "Width"), -1);

  // Event types go to the event editor, and only event types.
  const TTypeInfo notify = runtime_detail::MakeMethodType("TktxNotifyEvent");
  // Neither of these two names is accepted: one has "Event" in the middle, the other lacks the
  // "Tktx" prefix.
  const TTypeInfo middle = runtime_detail::MakeMethodType("TktxEventHandler");
  const TTypeInfo foreign = runtime_detail::MakeMethodType("TNotifyEVENT");
  EXPECT_EQ(r->FindEditor(&notify, &memo, "OnBeforePrint"), -1);
  r->SetEventEditor(eventEditor);
  // The event editor is stored as an ordinary entry after 0 to 3, hence index 4.
  EXPECT_EQ(r->FindEditor(&notify, &memo, "OnBeforePrint"), 4);
  EXPECT_EQ(r->GetItems(4)->EditorClass, eventEditor);
  EXPECT_EQ(r->FindEditor(&middle, &memo, "OnBeforePrint"), -1);
  EXPECT_EQ(r->FindEditor(&foreign, &memo, "OnBeforePrint"), -1);

  // A later hide beats the earlier editor of the same class and name.
  ktxHideClassProperties(TktxView::StaticClass(), "DataSetName;Left");
  // Hiding adds one entry with a null editor class for each name in the list: DataSetName is 5 and
  // Left is 6. A hidden property is thus told by the null class, not by -1.
  const Integer hide = r->FindEditor(extended, &memo, "Left");
  EXPECT_EQ(hide, 6);
  EXPECT_EQ(r->GetItems(hide)->EditorClass, nullptr);
  EXPECT_EQ(r->GetItems(r->FindEditor(nullptr, &memo, "DataSetName"))->EditorClass, nullptr);
  // Not on an unrelated class.
  TktxReport report(nullptr);
  // The report is a TktxComponent but no TktxView, so the hide is passed over and entry 2 still
  // answers.
  EXPECT_EQ(r->FindEditor(extended, &report, "Left"), 2);
}

TEST_F(DesignerRegistries, WizardsAndExportFiltersAreKeptOnce) {
  TktxWizardCollection* w = ktxGetWizardRegistry();
  w->Register(TTestEditor::StaticClass(), 3);
  w->Register(TTestEditor::StaticClass(), 7);
  ASSERT_EQ(w->Count(), 1);
  // The second registration is ignored and does not update the first, so the image stays 3.
  EXPECT_EQ(w->GetItems(0)->ButtonImageIndex, 3);
  EXPECT_EQ(w->GetItems(0)->ButtonBitmap, nullptr);
  EXPECT_FALSE(w->GetItems(0)->IsToolbarWizard);
  w->Unregister(TTestEditor::StaticClass());
  EXPECT_EQ(w->Count(), 0);

  TktxExportFilterCollection* f = ktxGetExportFilterRegistry();
  const size_t before = f->Items().size();
  // A null filter is ignored and takes no place in the list.
  f->Register(nullptr);
  EXPECT_EQ(f->Items().size(), before);
}

TEST_F(DesignerRegistries, AGetterAfterShutdownGivesAFreshRegistry) {
  ktxGetObjectRegistry()->AddCategory("Прочее"_a, nullptr, "", 0);
  ktxGetWizardRegistry()->Register(TTestEditor::StaticClass(), 0);
  ktxFreeDesignerRegistries();
  // The registries are fetched again after the shutdown; a pointer obtained before it must not be
  // used.
  EXPECT_EQ(ktxGetObjectRegistry()->Count(), 0);
  EXPECT_EQ(ktxGetWizardRegistry()->Count(), 0);
  // -1 means that no event editor is set.
  EXPECT_EQ(ktxGetPropertyEditorRegistry()->EventEditorIndex, -1);
}

class TTestExport : public TktxCustomExportFilter {
  RUNTIME_CLASS(TTestExport, TktxCustomExportFilter)
 public:
  using TktxCustomExportFilter::TktxCustomExportFilter;
  void ExportObject(TktxComponent*) override {}
};

// A filter is listed from its making to its end, once however often it is
// registered, after those made before it; one made not to register is not.
TEST_F(DesignerRegistries, AnExportFilterIsListedOnceForItsLifetime) {
  TktxExportFilterCollection* f = ktxGetExportFilterRegistry();
  const size_t before = f->Items().size();
  {
    TTestExport first(nullptr);
    TTestExport second(nullptr);
    TTestExport quiet(nullptr, true);
    // The constructor has already listed this filter, so the extra call must change neither the
    // count nor the order.
    f->Register(&first);
    ASSERT_EQ(f->Items().size(), before + 2);
    EXPECT_EQ(f->Items()[before], &first);
    EXPECT_EQ(f->Items()[before + 1], &second);
    // Removing a filter that was never listed does nothing.
    f->Unregister(&quiet);
    EXPECT_EQ(f->Items().size(), before + 2);
  }
  // Leaving the block destroyed the filters, and each listed one took itself off, so no pointer to
  // a dead filter stays behind.
  EXPECT_EQ(f->Items().size(), before);
}

}  // namespace
