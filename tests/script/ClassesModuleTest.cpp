// The runtime's classes as scripts use them: string lists, lists, streams,
// objects created by the class a script names, components and XML documents.
#include <QTemporaryDir>

#include "platform/runtime/Strings.h"
#include "tests/script/HostModulesSupport.h"

namespace {

using script_test::HostModulesTest;
using script_test::Source;

using ClassesModule = HostModulesTest;

// A sorted list finds 'б' at 1 in every language; the position is written
// back into the variable passed by reference.
TEST_F(ClassesModule, SortedStringListFindsInEveryLanguage) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"PascalScript",
       Source({"var l: TStringList; i: Integer; found: Boolean;", "begin",
               "  l := TStringList.Create;", "  l.Add('б'); l.Add('а');", "  l.Sorted := True;",
               "  found := l.Find('б', i);", "  l.Free", "end."})},
      {"C++Script", Source({"TStringList l; int i; bool found;", "{", "  l = new TStringList;",
                            "  l.Add(\"б\"); l.Add(\"а\");", "  l.Sorted = true;",
                            "  found = l.Find(\"б\", i);", "  delete l;", "}"})},
      {"BasicScript",
       Source({"dim l as TStringList, i as Integer", "l = TStringList.Create", "l.Add(\"б\")",
               "l.Add(\"а\")", "l.Sorted = True", "found = l.Find(\"б\", i)", "l.Free"})},
      {"JScript", Source({"var i = 0;", "l = new TStringList;", "l.Add(\"б\"); l.Add(\"а\");",
                          "l.Sorted = true;", "found = l.Find(\"б\", i);", "delete l;"})},
  };
  for (const auto& [language, text] : programs) {
    auto script = Run(language, text);
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "found"), true)) << language;
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "i"), 1)) << language;
  }
}

TEST_F(ClassesModule, StringListsAndListsAnswerLikeTheHost) {
  auto script =
      Run("PascalScript", Source({
                              "var l: TStringList; o: TList; a, b: TObject;",
                              "  r: array[1..12] of Variant;",
                              "begin",
                              "  l := TStringList.Create;",
                              "  l.CommaText := 'Доход=100,Расход=40';",
                              "  r[1] := l.Values['Расход'];",
                              "  l.Values['Налог'] := '6';",
                              "  r[2] := l.Count;",
                              "  r[3] := l.Names[2];",
                              "  r[4] := l.IndexOfName('налог');",
                              "  l.Insert(0, 'Итог');",
                              "  l.Move(0, 3);",
                              "  r[5] := l[3] + '|' + l.Strings[0];",
                              "  a := TObject.Create;",
                              "  l.AddObject('Объект', a);",
                              "  r[6] := l.IndexOfObject(a);",
                              "  r[7] := l.Objects[4] = a;",
                              "  o := TList.Create;",
                              "  b := TObject.Create;",
                              "  r[8] := o.Add(a);",
                              "  r[9] := o.Remove(b);",
                              "  o.Insert(0, b);",
                              "  r[10] := IntToStr(o.IndexOf(a)) + ',' + IntToStr(o.Count);",
                              "  r[11] := o[0].ClassName;",
                              "  l.Duplicates := dupError;",
                              "  r[12] := l.Duplicates;",
                              "  o.Free; a.Free; b.Free; l.Free",
                              "end.",
                          }));
  const Variant expected[] = {
      "40", 3, "Налог"_a, 2, "Итог|Доход=100"_a, 4, true, 0, -1, "1,2", "TObject", 2,
  };
  ExpectElements(*script, "r", expected);
}

// Read cuts the text to what the stream held and reads nothing for a negative
// count; Write never goes past the text
// it is given; CopyFrom with 0 copies the whole source from its beginning.
TEST_F(ClassesModule, StreamsReadWriteSeekAndCopy) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto script =
      Compiled("PascalScript",
               Source({
                   "var m, dup: TMemoryStream; f: TFileStream;",
                   "  r: array[1..11] of Variant; s: String;",
                   "begin",
                   "  m := TMemoryStream.Create;",
                   "  r[1] := m.Write('Итог', 4);",
                   "  m.Position := 0;",
                   "  r[2] := m.Read(s, 10);",
                   "  r[3] := s;",
                   "  r[4] := m.Write('абв', 10);",
                   "  r[5] := m.Size;",
                   "  r[6] := m.Seek(-3, soFromEnd);",
                   "  m.Read(s, 2);",
                   "  r[7] := s;",
                   "  dup := TMemoryStream.Create;",
                   "  r[8] := dup.CopyFrom(m, 0);",
                   "  dup.SaveToFile(Path);",
                   "  f := TFileStream.Create(Path, fmOpenRead or fmShareDenyWrite);",
                   "  r[9] := f.Size;",
                   "  f.Read(s, 100);",
                   "  r[10] := s;",
                   "  r[11] := f.Read(s, -5) + Length(s);",
                   "  f.Free; dup.Free; m.Free",
                   "end.",
               }),
               [&folder](TmvScript& script) {
                 script.DeclareVariable("Path", "String", FromQPath(folder.filePath("поток.bin")));
               });
  script->Execute();
  const Variant expected[] = {4, 4, "Итог"_a, 3, 7, 4, "аб"_a, 7, 7, "Итогабв"_a, 0};
  ExpectElements(*script, "r", expected);
}

// The inherited constructor makes an object of the class the script names;
// a class that cannot be made, or a value outside an enumeration, is refused.
TEST_F(ClassesModule, ConstructorsMakeTheNamedClass) {
  auto script = Run("PascalScript", Source({
                                        "var s: TStrings; c: TCollection; p: TComponent;",
                                        "  k: TComponent; names: String;",
                                        "begin",
                                        "  s := TStringList.Create;",
                                        "  c := TCollection.Create;",
                                        "  p := TComponent.Create(nil);",
                                        "  k := TComponent.Create(p);",
                                        "  names := s.ClassName + ',' + c.ClassName + ',' + ",
                                        "    IntToStr(c.Count) + ',' + k.Owner.ClassName;",
                                        "  s.Free; c.Free; p.Free",
                                        "end.",
                                    }));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "names"), "TStringList,TCollection,0,TComponent"));

  for (const char* text : {"var s: TStrings; begin s := TStrings.Create end.",
                           "var o: TObject; begin o := TStream.Create end.",
                           "var l: TStringList; begin l := TStringList.Create; "
                           "try l.Duplicates := 7 finally l.Free end end."}) {
    auto refused = Compiled("PascalScript", Source({text}));
    EXPECT_THROW(refused->Execute(), Exception) << text;
  }
  auto nilObject = Compiled("PascalScript", Source({"var l: TStringList; begin l.Add('x') end."}));
  EXPECT_THROW(nilObject->Execute(), Exception);
}

TEST_F(ClassesModule, XMLDocumentsRoundTripThroughAFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto script =
      Compiled("PascalScript",
               Source({
                   "var d, e: TmvXMLDocument; i: TmvXMLItem; s: String;",
                   "begin",
                   "  d := TmvXMLDocument.Create;",
                   "  d.Root.Name := 'книга';",
                   "  i := d.Root.Add;",
                   "  i.Name := 'запись';",
                   "  i.Prop['сумма'] := '1 500,50';",
                   "  d.Root.FindItem('итог').Prop['всего'] := '1';",
                   "  d.SaveToFile(Path);",
                   "  e := TmvXMLDocument.Create;",
                   "  e.LoadFromFile(Path);",
                   "  s := e.Root.Name + ':' + IntToStr(e.Root.Count) + ':' +",
                   "    e.Root[0].Prop['сумма'] + ':' + IntToStr(e.Root.Find('ИТОГ')) + ':' +",
                   "    e.Root.Items[1].Parent.Name;",
                   "  d.Free; e.Free",
                   "end.",
               }),
               [&folder](TmvScript& script) {
                 script.DeclareVariable("Path", "String", FromQPath(folder.filePath("книга.xml")));
               });
  script->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "s"), "книга:2:1 500,50:1:книга"_a));
}

// A component that its owner frees is no object for the script any more:
// reaching it raises an error the script can catch, as does reaching an
// object the script freed itself.
TEST_F(ClassesModule, AComponentFreedWithItsOwnerIsNoLongerReached) {
  auto script = Run(
      "PascalScript",
      Source({"var o, c: TComponent; l: TStringList; m, n: String;", "begin",
              "  o := TComponent.Create(nil);", "  c := TComponent.Create(o);",
              "  c.Name := 'Child';", "  o.Free;",
              "  try m := c.Name except m := ExceptionMessage end;", "  l := TStringList.Create;",
              "  l.Free;", "  try l.Add('x') except n := ExceptionMessage end", "end."}));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "m"), "Объект уже освобожден"_a))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "m")));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), "Объект уже освобожден"_a))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "n")));
}

// Components freed one from the middle of their owner's list and then with
// the owner, in every language: the others live on until their owner goes,
// a freed one raises the same error at each use, and freeing it again is
// refused instead of freeing it twice.
TEST_F(ClassesModule, FreedComponentsAreRefusedInEveryLanguage) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"PascalScript",
       Source({"var o, a, b, c: TComponent; r: array[1..6] of String;", "begin",
               "  o := TComponent.Create(nil); a := TComponent.Create(o);",
               "  b := TComponent.Create(o); c := TComponent.Create(o);",
               "  a.Name := 'A'; b.Name := 'B'; c.Name := 'C';", "  b.Free;",
               "  r[1] := a.Name + c.Name + a.Owner.ClassName;",
               "  try r[2] := b.Name except r[2] := ExceptionMessage end;",
               "  try b.Free except r[3] := ExceptionMessage end;",
               "  try r[4] := b.Name except r[4] := ExceptionMessage end;", "  o.Free;",
               "  try r[5] := a.Name except r[5] := ExceptionMessage end;",
               "  try r[6] := c.Owner.Name except r[6] := ExceptionMessage end", "end."})},
      {"C++Script",
       Source({"TComponent o, a, b, c;", "variant r[7];", "{", "  o = new TComponent(nil);",
               "  a = new TComponent(o); b = new TComponent(o); c = new TComponent(o);",
               "  a.Name = \"A\"; b.Name = \"B\"; c.Name = \"C\";", "  delete b;",
               "  r[1] = a.Name + c.Name + a.Owner.ClassName;",
               "  try { r[2] = b.Name; } except { r[2] = ExceptionMessage; }",
               "  try { delete b; } except { r[3] = ExceptionMessage; }",
               "  try { r[4] = b.Name; } except { r[4] = ExceptionMessage; }", "  delete o;",
               "  try { r[5] = a.Name; } except { r[5] = ExceptionMessage; }",
               "  try { r[6] = c.Owner.Name; } except { r[6] = ExceptionMessage; }", "}"})},
      {"BasicScript",
       Source({"dim o as TComponent, a as TComponent, b as TComponent, c as TComponent",
               "dim r[7]",
               "o = TComponent.Create(nil)",
               "a = TComponent.Create(o)",
               "b = TComponent.Create(o)",
               "c = TComponent.Create(o)",
               "a.Name = \"A\"",
               "b.Name = \"B\"",
               "c.Name = \"C\"",
               "b.Free",
               "r[1] = a.Name & c.Name & a.Owner.ClassName",
               "try",
               "  r[2] = b.Name",
               "catch",
               "  r[2] = ExceptionMessage",
               "end try",
               "try",
               "  b.Free",
               "catch",
               "  r[3] = ExceptionMessage",
               "end try",
               "try",
               "  r[4] = b.Name",
               "catch",
               "  r[4] = ExceptionMessage",
               "end try",
               "o.Free",
               "try",
               "  r[5] = a.Name",
               "catch",
               "  r[5] = ExceptionMessage",
               "end try",
               "try",
               "  r[6] = c.Owner.Name",
               "catch",
               "  r[6] = ExceptionMessage",
               "end try"})},
      {"JScript", Source({"var r[7];", "o = new TComponent(nil);", "a = new TComponent(o);",
                          "b = new TComponent(o);", "c = new TComponent(o);",
                          "a.Name = \"A\"; b.Name = \"B\"; c.Name = \"C\";", "delete b;",
                          "r[1] = a.Name + c.Name + a.Owner.ClassName;",
                          "try { r[2] = b.Name; } except { r[2] = ExceptionMessage; }",
                          "try { delete b; } except { r[3] = ExceptionMessage; }",
                          "try { r[4] = b.Name; } except { r[4] = ExceptionMessage; }", "delete o;",
                          "try { r[5] = a.Name; } except { r[5] = ExceptionMessage; }",
                          "try { r[6] = c.Owner.Name; } except { r[6] = ExceptionMessage; }"})},
  };
  const AnsiString freed = "Объект уже освобожден"_a;
  const Variant expected[] = {"ACTComponent", freed, freed, freed, freed, freed};
  for (const auto& [language, text] : programs) {
    SCOPED_TRACE(language);
    auto script = Run(language, text);
    ExpectElements(*script, "r", expected);
  }
}

// Objects that go with what holds them, reached afterwards: an item of an
// XML document the script freed, the font of a form the script freed, and
// a component taken back out of a string list after its owner was freed.
// Each use raises the error a script can catch.
// Fails (each case dies of SIGSEGV): only components are heard when they go
// (script/Items.cpp:606-614); an item or a font freed with its holder stays
// known as alive, so its next use reads freed memory (ClassesRTTI.cpp:378,
// Items.cpp:721). A freed component read back through Objects[] is taken
// for a live one again by mvObjectToVariant, which asks the freed memory
// for its class (script/Items.cpp:627-629).
TEST_F(ClassesModule, ObjectsFreedWithWhatHoldsThemAreNoLongerReached) {
  const char* const cases[] = {
      "d := TmvXMLDocument.Create; i := d.Root.Add; i.Name := 'запись'; d.Free;"
      " try m := i.Name except m := ExceptionMessage end",
      "f := TForm.Create(nil); t := f.Font; f.Free;"
      " try t.Size := 12; m := 'written' except m := ExceptionMessage end",
      "o := TComponent.Create(nil); c := TComponent.Create(o); c.Name := 'C';"
      " l := TStringList.Create; l.AddObject('c', c); o.Free;"
      " try m := TComponent(l.Objects[0]).Name except m := ExceptionMessage end; l.Free",
  };
  for (const char* statement : cases) {
    auto script =
        Run("PascalScript",
            Source({"var d: TmvXMLDocument; i: TmvXMLItem; f: TForm; t: TFont;",
                    "  o, c: TComponent; l: TStringList; m: String;", "begin", statement, "end."}));
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "m"), "Объект уже освобожден"_a))
        << statement << ": " << AnsiToUtf8(VarToStr(ValueOf(*script, "m")));
  }
}

// The memory of freed objects is soon given to new ones: the new fonts, items
// and components at those addresses are live, however they are reached.
TEST_F(ClassesModule, ObjectsMadeWhereFreedOnesWereAreReached) {
  auto script = Run("PascalScript",
                    Source({"var d: TmvXMLDocument; i: TmvXMLItem; f: TForm; t: TFont;",
                            "  o, c: TComponent; l: TStringList; m: String; n: Integer;", "begin",
                            "  for n := 1 to 3 do begin",
                            "    f := TForm.Create(nil); t := f.Font; t.Size := 10 + n;",
                            "    m := m + IntToStr(f.Font.Size) + ' '; f.Free;",
                            "    d := TmvXMLDocument.Create; i := d.Root.Add; i.Name := 'запись';",
                            "    i := d.Root.Items[0]; m := m + i.Name + ' '; d.Free;",
                            "    o := TComponent.Create(nil); c := TComponent.Create(o); c.Name := "
                            "'C' + IntToStr(n);",
                            "    l := TStringList.Create; l.AddObject('c', c);",
                            "    m := m + TComponent(l.Objects[0]).Name + ' '; l.Free; o.Free",
                            "  end", "end."}));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "m"), "11 запись C1 12 запись C2 13 запись C3 "_a))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "m")));
}

}  // namespace
