// The designer's settings component as a host's data module holds it: its
// properties and events published in their order, the defaults that keep a
// value out of a stream, and the values that come back from one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TypInfo.h"
#include "report/designer/ktxDesgn.h"

namespace {

TEST(DesignerSettingsComponent, PropertiesArePublishedInOrderAndStreamed) {
  // The order of this list is part of the check, so a property moved in the class's published list
  // has to move here too.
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
  // Walks the published list on the outside, so the matches are collected in publishing order.
  // Properties not named above are skipped, which means that an additional one does not fail the
  // test.
  for (PPropInfo info : GetPropList(TktxDesigner::StaticClass()))
    for (const AnsiString& name : names)
      if (info->Name == name)
        published.push_back(name);
  // One comparison catches a missing name, a wrong order and a name published twice.
  EXPECT_EQ(published, names);

  // Left at their defaults, none is written.
  TktxDesigner untouched(nullptr);
  TMemoryStream empty;
  // No end-of-list marker is written here, because it would itself add to the size that must stay
  // 0.
  TWriter(&empty).WriteProperties(&untouched);
  EXPECT_EQ(empty.Size(), 0);

  TktxDesigner source(nullptr);
  source.CloseQuery = false;
  // 15.5 has an exact binary form, so the exact comparison after reading is sound.
  source.DefaultLeftMargin = 15.5;
  source.TemplatesExt = "ktx";
  source.GradientEnd = clRed;
  source.Restrictions = {drDontSaveReport, drDontEditInternalDatasets};
  // The font is an object of its own inside the component, so this value tests that nested
  // properties are written and read as well.
  source.DefaultFont()->SetName("Times New Roman");
  TMemoryStream stream;
  TWriter writer(&stream);
  writer.WriteProperties(&source);
  // The reading loop below stops at this marker; without it the reader would run on past the last
  // property.
  writer.WriteListEnd();
  // Writing leaves the position at the end, so the stream must be rewound before it is read.
  stream.SetPosition(0);
  TktxDesigner target(nullptr);
  TReader reader(&stream);
  while (!reader.EndOfList())
    reader.ReadProperty(&target);
  EXPECT_FALSE(target.CloseQuery);
  EXPECT_EQ(target.DefaultLeftMargin, 15.5);
  EXPECT_EQ(target.TemplatesExt, "ktx");
  EXPECT_EQ(target.GradientEnd, clRed);
  // Sets are compared by their bits, which covers both members at once and would also show a stray
  // one.
  EXPECT_EQ(target.Restrictions.Bits(), source.Restrictions.Bits());
  EXPECT_EQ(target.DefaultFont()->Name(), "Times New Roman");
}

// The values the program's data module gives the component (a Cyrillic
// font of height -13), Cyrillic folders, a landscape page and the last
// restriction, with its events assigned, written out and read back into a
// fresh component; a value set back to its default is left out again.
TEST(DesignerSettingsComponent, TheProgramsValuesComeBackFromAStream) {
  TktxDesigner source(nullptr);
  source.DefaultFont()->SetName("Arial");
  source.DefaultFont()->SetHeight(-13);
  source.DefaultFont()->SetCharset(RUSSIAN_CHARSET);
  source.DefaultFont()->SetStyle({fsBold});
  source.OpenDir = "/home/бухгалтер/Отчёты"_a;
  source.SaveDir = "/home/бухгалтер/Архив"_a;
  source.TemplateDir = "/usr/share/орвек/шаблоны"_a;
  source.DefaultScriptLanguage = "C++Script";
  source.DefaultOrientation = poLandscape;
  source.DefaultPaperSize = 256;
  // Zero is a real value here, not the default, which is 10; a writer that skipped zeros would
  // lose it.
  source.DefaultBottomMargin = 0;
  source.GradientStart = clBlue;
  source.Gradient = true;
  source.Standalone = true;
  source.Restrictions = {drDontEditInternalDatasets};
  // The events are assigned to show that they do not disturb the stream; the checks on target
  // cover the plain values and the font.
  source.OnShow = [](TObject*) {};
  source.OnSaveReport = [](TktxReport*, bool) { return true; };
  TMemoryStream stream;
  {
    // The inner block ends the writer's life before the stream is rewound and read.
    TWriter writer(&stream);
    writer.WriteProperties(&source);
    writer.WriteListEnd();
  }
  stream.SetPosition(0);
  TktxDesigner target(nullptr);
  TReader reader(&stream);
  while (!reader.EndOfList())
    reader.ReadProperty(&target);
  EXPECT_EQ(target.DefaultFont()->Name(), "Arial");
  EXPECT_EQ(target.DefaultFont()->Height(), -13);
  EXPECT_EQ(target.DefaultFont()->Charset(), RUSSIAN_CHARSET);
  EXPECT_TRUE(target.DefaultFont()->Style().Contains(fsBold));
  EXPECT_EQ(target.OpenDir, source.OpenDir);
  EXPECT_EQ(target.SaveDir, source.SaveDir);
  EXPECT_EQ(target.TemplateDir, source.TemplateDir);
  EXPECT_EQ(target.DefaultScriptLanguage, "C++Script");
  EXPECT_EQ(target.DefaultOrientation, poLandscape);
  EXPECT_EQ(target.DefaultPaperSize, 256);
  EXPECT_EQ(target.DefaultBottomMargin, 0);
  EXPECT_EQ(target.GradientStart, clBlue);
  EXPECT_TRUE(target.Gradient);
  EXPECT_TRUE(target.Standalone);
  EXPECT_EQ(target.Restrictions.Bits(), source.Restrictions.Bits());

  // From here each changed property goes back to its default by hand, so these lines also record
  // the defaults: paper size 9, bottom margin 10, portrait, PascalScript. A changed default in the
  // component has to be followed here.
  target.OpenDir = "";
  target.DefaultFont()->SetStyle({});
  target.DefaultFont()->SetCharset(DEFAULT_CHARSET);
  // This replaces the height of -13. At 96 pixels to the inch, size 10 gives 10 * 96 / 72 = 13.33,
  // which is the same height. The name is left at Arial, so the empty stream below also depends on
  // Arial being the default name.
  target.DefaultFont()->SetSize(10);
  target.DefaultScriptLanguage = "PascalScript";
  target.DefaultOrientation = poPortrait;
  target.DefaultPaperSize = 9;
  target.DefaultBottomMargin = 10;
  target.GradientStart = clWindow;
  target.Gradient = false;
  target.Standalone = false;
  target.Restrictions = {};
  target.SaveDir = target.TemplateDir = "";
  TMemoryStream back;
  TWriter(&back).WriteProperties(&target);
  // OnShow and OnSaveReport are not reset on target, so the zero size also needs the read to have
  // brought in no event that a writer would put out.
  EXPECT_EQ(back.Size(), 0) << "a value set back to its default was written";
}

}  // namespace
