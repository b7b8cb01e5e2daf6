// The editors written to a component stream and read into new ones, with
// the objects they own and the components they refer to; their properties
// reached by name as the script adapters and the inspector reach them.
#include "grid/editors/EditorsStreaming.h"

#include <gtest/gtest.h>

#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DBDateTimeEditXo.h"
#include "platform/data/DataLinks.h"
#include "platform/ui/ImgList.h"
#include "tests/support/StreamTable.h"

using namespace stream_table;

namespace {

std::unique_ptr<TComponent> MakeRoot() {
  auto root = std::make_unique<TComponent>();
  root->SetName("Form");
  (new TDataSource(root.get()))->SetName("ds");
  (new TImageList(root.get()))->SetName("images");
  return root;
}

// A date-time editor with one extra button.
TComponent* MakeDateEdit(TComponent* root) {
  auto* edit = new TDBDateTimeEditXo(root);
  edit->SetName("date");
  edit->EditButtons()->Add();
  return edit;
}

// An unbound edit with one button of its own.
TComponent* MakeEdit(TComponent* root) {
  auto* edit = new TDBEditXo(root);
  edit->SetName("edit");
  edit->EditButtons()->Add();
  return edit;
}

}  // namespace

// Each editor with its stored values off their defaults is written, read
// into a new one and compared value by value; the stream holds exactly the
// values that differ from their defaults and pass their stored rules.
TEST(EditorStreams, EditorsStoreTheirPublishedProperties) {
  const std::vector<TStreamCase> cases = {
      {"TDBEditXo",
       MakeEdit,
       {{"Alignment", "taRightJustify"},
        {"AlwaysShowBorder", "True"},
        {"Flat", "True"},
        {"HighlightRequired", "True"},
        {"ReadOnly", "True"},
        {"ShowHint", "True"},
        {"Tooltips", "True"},
        {"WantReturns", "True"},
        {"WantTabs", "True"},
        {"WordWrap", "True"},
        {"DataSource", "ds"},
        {"Images", "images"},
        {"EditButtons[0].Hint", "Pick"},
        {"EditButtons[0].Width", "18"},
        {"EmptyDataInfo.Text", "(none)"},
        {"EmptyDataInfo.ParentFont", "False"},
        {"EmptyDataInfo.Alignment", "taCenter"},
        {"MRUList.Active", "True"},
        {"MRUList.AutoAdd", "False"},
        {"MRUList.CaseSensitive", "True"},
        {"MRUList.Items", "one\ntwo\n"},
        {"MRUList.Limit", "5"},
        {"MRUList.Rows", "3"}},
       {"Alignment",
        "AlwaysShowBorder",
        "Flat",
        "HighlightRequired",
        "ReadOnly",
        "ShowHint",
        "Tooltips",
        "WantReturns",
        "WantTabs",
        "WordWrap",
        "DataSource",
        "Images",
        "EditButtons",
        "EmptyDataInfo.Text",
        "EmptyDataInfo.ParentFont",
        "EmptyDataInfo.Alignment",
        "EmptyDataInfo.AlignmentIsStored",
        "MRUList.Active",
        "MRUList.AutoAdd",
        "MRUList.CaseSensitive",
        "MRUList.Items.Strings",
        "MRUList.Limit",
        "MRUList.Rows"},
       {"OnCheckDrawRequiredState", "OnGetImageIndex", "OnUpdateData", "Visible"},
       {},
       {"EmptyDataInfo.Alignment", "EmptyDataInfo.AlignmentIsStored"}},
      {"TDBDateTimeEditXo",
       MakeDateEdit,
       {{"Kind", "dtkDateTimeXo"},
        {"Flat", "True"},
        {"DataSource", "ds"},
        {"Images", "images"},
        {"EditButtons[0].Width", "16"},
        {"MRUList.Active", "True"},
        {"MRUList.Limit", "9"}},
       {"Kind", "Flat", "DataSource", "Images", "EditButtons", "MRUList.Active", "MRUList.Limit"},
       {"OnButtonClick", "OnButtonDown", "OnCheckDrawRequiredState", "OnGetImageIndex",
        "OnUpdateData", "OnCloseUp", "OnDropDown", "Visible"}},
      // The text of an edit that keeps its own value.
      {"TDBEditXo unbound", MakeEdit, {{"Text", "Draft"}}, {"EditButtons", "Text"}},
  };
  for (const TStreamCase& c : cases)
    try {
      RoundTrip(c, MakeRoot);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.Title << ": " << e.Message();
    }
}
