// The designer's settings component as a host's data module holds it: its
// properties and events published in their order, the defaults that keep a
// value out of a stream, and the values that come back from one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TypInfo.h"
#include "report/designer/ktxDesgn.h"

namespace {

TEST(DesignerSettingsComponent, PropertiesArePublishedInOrderAndStreamed) {
  const std::vector<AnsiString> names = {"CloseQuery",
                                         "DefaultScriptLanguage",
                                         "DefaultFont",
                                         "DefaultLeftMargin",
                                         "DefaultRightMargin",
                                         "DefaultTopMargin",
                                         "DefaultBottomMargin",
                                         "DefaultPaperSize",
                                         "DefaultOrientation",
                                         "Gradient",
                                         "GradientEnd",
                                         "GradientStart",
                                         "OpenDir",
                                         "SaveDir",
                                         "TemplatesExt",
                                         "TemplateDir",
                                         "Standalone",
                                         "Restrictions",
                                         "RTLLanguage",
                                         "MemoParentFont",
                                         "OnLoadReport",
                                         "OnLoadRecentReport",
                                         "OnSaveReport",
                                         "OnShow",
                                         "OnInsertObject",
                                         "OnGetTemplateList",
                                         "OnShowStartupScreen"};
  std::vector<AnsiString> published;
  for (PPropInfo info : GetPropList(TktxDesigner::StaticClass()))
    for (const AnsiString& name : names)
      if (info->Name == name)
        published.push_back(name);
  EXPECT_EQ(published, names);

  // Left at their defaults, none is written.
  TktxDesigner untouched(nullptr);
  TMemoryStream empty;
  TWriter(&empty).WriteProperties(&untouched);
  EXPECT_EQ(empty.Size(), 0);

  TktxDesigner source(nullptr);
  source.CloseQuery = false;
  source.DefaultLeftMargin = 15.5;
  source.TemplatesExt = "ktx";
  source.GradientEnd = clRed;
  source.Restrictions = {drDontSaveReport, drDontEditInternalDatasets};
  source.DefaultFont()->SetName("Times New Roman");
  TMemoryStream stream;
  TWriter writer(&stream);
  writer.WriteProperties(&source);
  writer.WriteListEnd();
  stream.SetPosition(0);
  TktxDesigner target(nullptr);
  TReader reader(&stream);
  while (!reader.EndOfList())
    reader.ReadProperty(&target);
  EXPECT_FALSE(target.CloseQuery);
  EXPECT_EQ(target.DefaultLeftMargin, 15.5);
  EXPECT_EQ(target.TemplatesExt, "ktx");
  EXPECT_EQ(target.GradientEnd, clRed);
  EXPECT_EQ(target.Restrictions.Bits(), source.Restrictions.Bits());
  EXPECT_EQ(target.DefaultFont()->Name(), "Times New Roman");
}

}  // namespace
