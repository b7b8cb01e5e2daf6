/*
 * Registers three ini file classes with a script engine, so that scripts can create them, read and
 * write typed values, and move whole string lists or whole ini texts in and out. The module
 * constructor declares the abstract base first, then the in-memory class and the file-backed one,
 * each naming its parent by text. Every method pairs a Pascal-style signature with a lambda that
 * picks its arguments by position and forwards them to the native object or to a helper here. The
 * lambdas capture no ini object: the one to work on arrives as self with each call.
 */
#include "script/IniRTTI.h"

#include "platform/runtime/IniFiles.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"
#include "script/HostModules.h"
#include "script/Script.h"

namespace mv_iinirtti {

namespace {

using namespace mv_adapters;

TCustomIniFile* Ini(TObject* self) {
  return As<TCustomIniFile>(self);
}

// The ini file of the class the script named; the abstract base cannot be made.
TObject* CreateIniFile(TClass named, const AnsiString& fileName) {
  // The test is by inheritance, so a named class derived from TMemIniFile passes too, but the
  // object made is then a plain TMemIniFile.
  if (named->InheritsFrom(TMemIniFile::StaticClass()))
    return new TMemIniFile(fileName);
  if (named->InheritsFrom(TIniFile::StaticClass()))
    return new TIniFile(fileName);
  // Reached for the abstract base and for a class outside both branches. Raising here means the
  // constructor call never hands the script a null object.
  throw EInvalidOperation(AnsiString("Cannot create an object of class ") + named->Name);
}

// Section keys "Items0", "Items1" ... hold the lines and "Count" their number.
void WriteTStrings(TCustomIniFile* ini, const AnsiString& section, TStrings* value, bool isClear) {
  // Erasing takes out the whole section, including keys that have nothing to do with the list.
  // Without it, older items survive: with five lines stored and two written now, Items2 to Items4
  // stay in the section, and only the new Count of 2 keeps ReadTStrings from picking them up.
  if (isClear)
    ini->EraseSection(section);
  for (Integer i = 0; i < value->Count(); ++i)
    ini->WriteString(section, "Items" + std::to_string(i), value->Strings(i));
  // Written even for an empty list, where it stores 0, so a later read gives no lines whatever
  // item keys are still there.
  ini->WriteInteger(section, "Count", value->Count());
}

// Reverses WriteTStrings. With isClear false the stored lines are appended to what the list
// already holds.
void ReadTStrings(TCustomIniFile* ini, const AnsiString& section, TStrings* value, bool isClear) {
  // A section without Count gives 0, so the loop below does not run. The list still ends up empty
  // when isClear is set, so a missing section and a stored empty list look the same to the caller.
  const Integer count = ini->ReadInteger(section, "Count", 0);
  if (isClear)
    value->Clear();
  // Count alone decides how many lines are added. If Count is 3 and Items1 is missing, the list
  // gets an empty string in its place, which keeps the later lines at their own indexes.
  for (Integer i = 0; i < count; ++i)
    value->Add(ini->ReadString(section, "Items" + std::to_string(i), AnsiString()));
}

void ReadSectionValuesEx(TCustomIniFile* ini, const AnsiString& section, TStrings* strings) {
  TStringList lines;
  // The name=value lines go into a local list first, because the value part has to be cut from
  // each before it reaches the caller's list.
  ini->ReadSectionValues(section, &lines);
  strings->Clear();
  for (Integer i = 0; i < lines.Count(); ++i)
    strings->Add(lines.ValueFromIndex(i));
}

// The whole ini text: the file's lines (none while the file does not exist)
// or the lines held in memory.
void SaveIniFileToStream(TObject* self, TObject* stream) {
  // A null object or stream makes the call do nothing, without raising an error.
  if (!self || !stream)
    return;
  TStringList lines;
  if (auto* memory = dynamic_cast<TMemIniFile*>(self)) {
    // The text comes from memory, so it includes changes that have not been written to a file.
    memory->GetStrings(&lines);
  } else if (auto* file = dynamic_cast<TIniFile*>(self)) {
    // Loading a file that does not exist would raise an exception. The check leaves the list empty
    // instead, and the save below still runs.
    if (FileExists(file->FileName()))
      lines.LoadFromFile(file->FileName());
  } else {
    // An object of neither class leaves the stream untouched.
    return;
  }
  lines.SaveToStream(As<TStream>(stream));
}

// Counterpart of SaveIniFileToStream with the same two cases. An object of neither class is
// ignored before anything is read from the stream.
void LoadIniFileFromStream(TObject* self, TObject* stream) {
  if (!self || !stream)
    return;
  TStringList lines;
  if (auto* memory = dynamic_cast<TMemIniFile*>(self)) {
    lines.LoadFromStream(As<TStream>(stream));
    // The parsed lines go to the object in memory; this branch does not save to the file itself.
    memory->SetStrings(&lines);
  } else if (auto* file = dynamic_cast<TIniFile*>(self)) {
    lines.LoadFromStream(As<TStream>(stream));
    // The file is rewritten as a whole from the stream's lines, so sections that were only in the
    // old file are gone. An empty stream leaves an empty file.
    lines.SaveToFile(file->FileName());
  }
}

// Argument indexes count from 0 in the order of the signature text, so Section is 0, Ident or Name
// is 1, and the default or value is 2. Changing a signature means changing the indexes in its
// lambda as well. Procedures return an empty Variant because each lambda must return one.
void DeclareTypedAccess(TmvClassVariable* ini) {
  Method(ini, "function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(Ini(self)->ReadInteger(StrArg(c, 0), StrArg(c, 1), IntArg(c, 2)));
         });
  Method(ini, "procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
         [](TObject* self, TmvMethodHelper* c) {
           Ini(self)->WriteInteger(StrArg(c, 0), StrArg(c, 1), IntArg(c, 2));
           return Variant();
         });
  Method(ini, "function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(Ini(self)->ReadBool(StrArg(c, 0), StrArg(c, 1), BoolArg(c, 2)));
         });
  Method(ini, "procedure WriteBool(const Section, Ident: String; Value: Boolean)",
         [](TObject* self, TmvMethodHelper* c) {
           Ini(self)->WriteBool(StrArg(c, 0), StrArg(c, 1), BoolArg(c, 2));
           return Variant();
         });
  Method(ini, "function ReadFloat(const Section, Name: String; Default: Double): Double",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(Ini(self)->ReadFloat(StrArg(c, 0), StrArg(c, 1), FloatArg(c, 2)));
         });
  Method(ini, "procedure WriteFloat(const Section, Name: String; Value: Double)",
         [](TObject* self, TmvMethodHelper* c) {
           Ini(self)->WriteFloat(StrArg(c, 0), StrArg(c, 1), FloatArg(c, 2));
           return Variant();
         });
}

// ReadDate, ReadDateTime, ReadTime and their writers.
void DeclareDateAccess(TmvClassVariable* ini) {
  using TRead = TDateTime (TCustomIniFile::*)(const AnsiString&, const AnsiString&, TDateTime);
  using TWrite = void (TCustomIniFile::*)(const AnsiString&, const AnsiString&, TDateTime);
  // One row for each kind of date, pairing the name used in the signatures with the native reader
  // and writer. A further kind needs only another row, provided both member functions have these
  // parameter types.
  const struct {
    const char* Name;
    TRead Read;
    TWrite Write;
  } kinds[] = {{"Date", &TCustomIniFile::ReadDate, &TCustomIniFile::WriteDate},
               {"DateTime", &TCustomIniFile::ReadDateTime, &TCustomIniFile::WriteDateTime},
               {"Time", &TCustomIniFile::ReadTime, &TCustomIniFile::WriteTime}};
  for (const auto& kind : kinds) {
    // Held as an AnsiString so that the literals around it can be joined with +. For the second
    // row the signatures become ReadDateTime and WriteDateTime.
    const AnsiString name = kind.Name;
    // The member pointer is copied into the lambda. The table is local to this function, so a
    // reference to its row would dangle once the script calls the method.
    Method(ini,
           "function Read" + name + "(const Section, Name: String; Default: TDateTime): TDateTime",
           [read = kind.Read](TObject* self, TmvMethodHelper* c) {
             // The default arrives as a floating-point number and is cast to TDateTime. The result
             // goes through VarFromDateTime so that the script receives a date and not a bare
             // number.
             return VarFromDateTime((Ini(self)->*read)(StrArg(c, 0), StrArg(c, 1),
                                                       static_cast<TDateTime>(FloatArg(c, 2))));
           });
    Method(ini, "procedure Write" + name + "(const Section, Name: String; Value: TDateTime)",
           [write = kind.Write](TObject* self, TmvMethodHelper* c) {
             (Ini(self)->*write)(StrArg(c, 0), StrArg(c, 1),
                                 static_cast<TDateTime>(FloatArg(c, 2)));
             return Variant();
           });
  }
}

void DeclareCustomIniFile(TmvScript* script) {
  TmvClassVariable* ini = script->DeclareClass(TCustomIniFile::StaticClass(), "TObject");
  // The self parameter is unused, as no object exists yet. The class to build is taken from the
  // call by NamedClass, which lets this one constructor produce either concrete class; TIniFile is
  // declared below without a constructor of its own.
  Constructor(ini, "constructor Create(const FileName: String)", [](TObject*, TmvMethodHelper* c) {
    return mvObjectToVariant(
        CreateIniFile(NamedClass(c, TCustomIniFile::StaticClass()), StrArg(c, 0)));
  });
  DeclareTypedAccess(ini);
  DeclareDateAccess(ini);
  Method(ini, "function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(Ini(self)->ReadBinaryStream(StrArg(c, 0), StrArg(c, 1),
                                                      As<TStream>(ObjectArg(c, 2))));
         });
  Method(ini, "procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
         [](TObject* self, TmvMethodHelper* c) {
           Ini(self)->WriteBinaryStream(StrArg(c, 0), StrArg(c, 1), As<TStream>(ObjectArg(c, 2)));
           return Variant();
         });
  Method(ini, "function SectionExists(const Section: String): Boolean",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(Ini(self)->SectionExists(StrArg(c, 0)));
         });
  Method(ini, "function ValueExists(const Section, Ident: String): Boolean",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(Ini(self)->ValueExists(StrArg(c, 0), StrArg(c, 1)));
         });
  // The signature gives IsClear a default of True, so a script that leaves it out replaces the
  // section's content instead of merging into it.
  Method(ini,
         "procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
         [](TObject* self, TmvMethodHelper* c) {
           WriteTStrings(Ini(self), StrArg(c, 0), As<TStrings>(ObjectArg(c, 1)), BoolArg(c, 2));
           return Variant();
         });
  // Declared with a text result but giving none: the call yields 0.
  Method(ini,
         "function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): "
         "String;",
         [](TObject* self, TmvMethodHelper* c) {
           ReadTStrings(Ini(self), StrArg(c, 0), As<TStrings>(ObjectArg(c, 1)), BoolArg(c, 2));
           return Variant();
         });
  // Only a getter is given here, with no code for assigning the name.
  Property(ini, "FileName", "String", [](TObject* self) { return Variant(Ini(self)->FileName()); });
}

// WriteString to EraseSection, then the stream transfers: the members both
// ini classes declare.
void DeclareSectionAccess(TmvClassVariable* ini) {
  Method(ini, "procedure WriteString(const Section, Ident, Value: String)",
         [](TObject* self, TmvMethodHelper* c) {
           Ini(self)->WriteString(StrArg(c, 0), StrArg(c, 1), StrArg(c, 2));
           return Variant();
         });
  Method(ini, "function ReadString(const Section, Ident, Default: String): String;",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(Ini(self)->ReadString(StrArg(c, 0), StrArg(c, 1), StrArg(c, 2)));
         });
  // Returns bare values, while ReadSectionValues below passes the caller's list straight to the
  // ini object and so keeps the name=value form.
  Method(ini, "procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
         [](TObject* self, TmvMethodHelper* c) {
           ReadSectionValuesEx(Ini(self), StrArg(c, 0), As<TStrings>(ObjectArg(c, 1)));
           return Variant();
         });
  Method(ini, "procedure DeleteKey(const Section, Ident: String)",
         [](TObject* self, TmvMethodHelper* c) {
           Ini(self)->DeleteKey(StrArg(c, 0), StrArg(c, 1));
           return Variant();
         });
  Method(ini, "procedure ReadSection(const Section: String; Strings: TStrings)",
         [](TObject* self, TmvMethodHelper* c) {
           Ini(self)->ReadSection(StrArg(c, 0), As<TStrings>(ObjectArg(c, 1)));
           return Variant();
         });
  Method(ini, "procedure ReadSections(Strings: TStrings)", [](TObject* self, TmvMethodHelper* c) {
    Ini(self)->ReadSections(As<TStrings>(ObjectArg(c, 0)));
    return Variant();
  });
  Method(ini, "procedure ReadSectionValues(const Section: String; Strings: TStrings)",
         [](TObject* self, TmvMethodHelper* c) {
           Ini(self)->ReadSectionValues(StrArg(c, 0), As<TStrings>(ObjectArg(c, 1)));
           return Variant();
         });
  Method(ini, "procedure EraseSection(const Section: String)",
         [](TObject* self, TmvMethodHelper* c) {
           Ini(self)->EraseSection(StrArg(c, 0));
           return Variant();
         });
}

// These lambdas pass self on unconverted, because the two helpers test it for null and find its
// concrete class themselves.
void DeclareStreamTransfer(TmvClassVariable* ini) {
  Method(ini, "procedure SaveIniFileToStream(oStream: TStream)",
         [](TObject* self, TmvMethodHelper* c) {
           SaveIniFileToStream(self, ObjectArg(c, 0));
           return Variant();
         });
  Method(ini, "procedure LoadIniFileFromStream(oStream: TStream)",
         [](TObject* self, TmvMethodHelper* c) {
           LoadIniFileFromStream(self, ObjectArg(c, 0));
           return Variant();
         });
}

void DeclareMemIniFile(TmvScript* script) {
  TmvClassVariable* ini = script->DeclareClass(TMemIniFile::StaticClass(), "TCustomIniFile");
  // Builds a TMemIniFile directly, without looking at the class named in the call as the base
  // constructor does.
  Constructor(ini, "constructor Create(const FileName: String)", [](TObject*, TmvMethodHelper* c) {
    return mvObjectToVariant(new TMemIniFile(StrArg(c, 0)));
  });
  DeclareSectionAccess(ini);
  // Clear, GetStrings and SetStrings are declared for this class alone, so self is converted to
  // TMemIniFile here and not through Ini.
  Method(ini, "procedure Clear", [](TObject* self, TmvMethodHelper*) {
    As<TMemIniFile>(self)->Clear();
    return Variant();
  });
  Method(ini, "procedure GetStrings(List: TStrings)", [](TObject* self, TmvMethodHelper* c) {
    As<TMemIniFile>(self)->GetStrings(As<TStrings>(ObjectArg(c, 0)));
    return Variant();
  });
  Method(ini, "procedure SetStrings(List: TStrings)", [](TObject* self, TmvMethodHelper* c) {
    As<TMemIniFile>(self)->SetStrings(As<TStrings>(ObjectArg(c, 0)));
    return Variant();
  });
  DeclareStreamTransfer(ini);
}

}  // namespace

// The base class is declared before the two that name it as their parent. TIniFile adds only the
// section and stream members to it, so its setup stays inline here.
TFunctions::TFunctions(TmvScript* script) : TmvRTTIModule(script) {
  DeclareCustomIniFile(script);
  DeclareMemIniFile(script);
  TmvClassVariable* ini = script->DeclareClass(TIniFile::StaticClass(), "TCustomIniFile");
  DeclareSectionAccess(ini);
  DeclareStreamTransfer(ini);
}

}  // namespace mv_iinirtti
