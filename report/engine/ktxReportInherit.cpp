// Turning a report into a descendant of another template: its objects are
// merged into the parent's, names that clash are deleted or renamed, and
// the parent's script stays behind a comment.
#include <regex>

#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxInheritError.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxXMLSerializer.h"
#include "script/Script.h"

namespace {

struct TCommentMarks {
  const char* Open;
  const char* Close;
  const char* Line;
};

TCommentMarks CommentMarksOf(const AnsiString& language) {
  if (SameText(language, "C++Script") || SameText(language, "JScript"))
    return {"/*", "*/", "//"};
  if (SameText(language, "BasicScript"))
    return {"/\\", "/\\", "'"};
  return {"{", "}", "//"};
}

const char* const kParentScriptBanner = "**********Script from parent report**********";

// The parent's script kept behind a comment under the banner: inside one
// block comment, unless the parent's own text holds the mark that would
// close that block early and leave the rest of it to be run; then every
// line is a line comment of its own.
AnsiString CommentedParentScript(const AnsiString& language, const AnsiString& parentScript) {
  const TCommentMarks marks = CommentMarksOf(language);
  if (parentScript.find(marks.Close) == AnsiString::npos)
    return AnsiString(marks.Open) + "\r\n" + kParentScriptBanner + "\r\n" + parentScript +
           marks.Close + "\r\n";
  TStringList lines;
  lines.SetText(parentScript);
  AnsiString text = AnsiString(marks.Line) + kParentScriptBanner + "\r\n";
  for (Integer i = 0; i < lines.Count(); ++i)
    text += AnsiString(marks.Line) + lines.Strings(i) + "\r\n";
  return text;
}

// The attribute text without its ParentReport pair.
AnsiString WithoutParentReport(const AnsiString& text) {
  static const std::regex pair(R"( ParentReport="[^"]*")");
  return std::regex_replace(text, pair, "");
}

}  // namespace

AnsiString TktxReport::FreshName(TktxComponent* obj, TktxReport* copy) {
  const AnsiString base = obj->BaseName.empty() ? AnsiString("Object") : obj->BaseName;
  Integer n = 1;
  while (FindObject(base + IntToStr(n)) || copy->FindObject(base + IntToStr(n)))
    ++n;
  return base + IntToStr(n);
}

void TktxReport::RenameClashes(TktxReport* copy) {
  const std::vector<TktxComponent*> objects(copy->AllObjects().begin(), copy->AllObjects().end());
  for (TktxComponent* obj : objects) {
    if (dynamic_cast<TktxPage*>(obj) || obj->Name().empty() || !FindObject(obj->Name()))
      continue;
    obj->SetName(FreshName(obj, copy));
    if (auto* dataSet = dynamic_cast<TktxDataSet*>(obj))
      dataSet->SetUserName(obj->Name());
  }
}

void TktxReport::MergeProperties(TktxComponent* source, TktxComponent* target,
                                 TktxXMLSerializer& reader) {
  TktxXMLSerializer writer(nullptr);
  writer.Owner = source->OwnerReport();
  writer.WriteDefaults = target != this;
  AnsiString text = writer.PropertiesToText(source, "");
  if (target == this)
    text = WithoutParentReport(text);
  reader.PropertiesFromText(text, target);
}

// A sub-report new to this report gets a new page of its own, made from the
// copy's page under a name neither report uses; the copy's page leaves the
// copy's pages so that it is not merged into a page of the same name too.
void TktxReport::MergeSubreportPage(TktxSubreport* subreport, bool deleteDuplicates,
                                    TktxXMLSerializer& reader) {
  TktxReportPage* page = subreport->Page();
  auto* copy = dynamic_cast<TktxReport*>(subreport->OwnerReport());
  if (!page || !copy || page->Parent() != copy)
    return;
  // Renamed first, so that the sub-report's reference names the new page.
  page->SetName(FreshName(page, copy));
  auto* own = static_cast<TktxComponent*>(CreateObject(page->ClassType(), this));
  own->SetParent(this);
  own->SetName(page->Name());
  MergeProperties(page, own, reader);
  MergeChildren(page, own, deleteDuplicates, reader);
  page->SetParent(nullptr);
}

void TktxReport::MergeChildren(TktxComponent* source, TktxComponent* target, bool deleteDuplicates,
                               TktxXMLSerializer& reader) {
  const std::vector<TktxComponent*> children(source->Objects().begin(), source->Objects().end());
  for (TktxComponent* child : children) {
    if (child->Parent() != source)
      continue;
    TktxComponent* found = child->Name().empty() ? nullptr : FindObject(child->Name());
    TktxComponent* into = found;
    if (found && !dynamic_cast<TktxPage*>(found)) {
      // Still clashing here only when duplicates are deleted.
      if (deleteDuplicates)
        continue;
    } else if (!found) {
      into = static_cast<TktxComponent*>(CreateObject(child->ClassType(), this));
      into->SetParent(target);
      into->SetName(child->Name());
      if (auto* dataSet = dynamic_cast<TktxDataSet*>(into))
        DataSets->Add(dataSet);
      if (auto* subreport = dynamic_cast<TktxSubreport*>(child))
        MergeSubreportPage(subreport, deleteDuplicates, reader);
    }
    MergeProperties(child, into, reader);
    MergeChildren(child, into, deleteDuplicates, reader);
  }
}

bool TktxReport::InheritFromTemplate(const AnsiString& templateName, Integer mode) {
  if (SameText(ExpandFileName(FileName), ExpandFileName(templateName)))
    return false;
  auto copy = std::make_unique<TktxReport>(nullptr);
  copy->EngineOptions()->NewSilentMode = FEngineOptions->NewSilentMode;
  copy->CloneFrom(this, true);
  SetParentReport(
      ExtractRelativePath(ExtractFilePath(ExpandFileName(FileName)), ExpandFileName(templateName)));
  bool clash = false;
  for (TktxComponent* obj : copy->AllObjects())
    if (!dynamic_cast<TktxPage*>(obj) && !obj->Name().empty() && FindObject(obj->Name()))
      clash = true;
  bool deleteDuplicates = mode == 1;
  if (clash && mode == 0) {
    TktxInheritErrorForm form(nullptr);
    if (form.ShowModal() != mrOk) {
      CloneFrom(copy.get(), true);
      return false;
    }
    deleteDuplicates = form.DeleteRB->Checked();
  }
  if (!deleteDuplicates)
    RenameClashes(copy.get());

  const AnsiString parentScript = FScriptText->Text();
  TktxXMLSerializer reader(nullptr);
  reader.Owner = this;
  MergeProperties(copy.get(), this, reader);
  MergeChildren(copy.get(), this, deleteDuplicates, reader);

  FScriptText->SetText(copy->ScriptText()->Text() +
                       CommentedParentScript(ScriptLanguage, parentScript));
  for (Integer i = 0; i < DataSets->Count(); ++i)
    DataSets->Items(i)->SetDataSetName(DataSets->Items(i)->DataSetName());
  reader.FixupReferences();
  return true;
}
