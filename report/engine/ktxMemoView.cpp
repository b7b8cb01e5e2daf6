/*
 * Produces the text of a memo object for each record, then measures, splits and draws it. GetData
 * fills FMemo from a bound field or by expanding bracketed expressions, and FinishGetData applies
 * the highlight, the suppression of repeats and the flow into another memo. BeforePrint and
 * AfterPrint save and restore the template around this, because the result overwrites it. Drawing
 * and measuring share one layout object under a guard; its setup may change Color, which the
 * callers put back. A long text is split by InitPart and repeated DrawPart calls through PartText,
 * and Diff writes out each result.
 */
#include "report/engine/ktxMemoView.h"

#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDrawText.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxXML.h"

namespace ktx_memo_published {

using M = TktxCustomMemoView;

TPropInfo Flag(const char* name, bool M::*field, bool byDefault) {
  return Property(name, field, field).Default(byDefault);
}

// A float stored only when it differs from value.
TPropInfo FloatUnless(const char* name, Extended TktxCustomMemoView::*field, Extended value) {
  TPropInfo info = Property(name, field, field);
  // Field and value are captured by copy because the function runs after FloatUnless has returned.
  // The comparison is exact, so a value that is off by a rounding error is stored.
  info.StoredProc = [field, value](const TObject* o) {
    return static_cast<const TktxCustomMemoView*>(o)->*field != value;
  };
  return info;
}

TPropInfo AutoWidth() {
  return Property("AutoWidth", &M::AutoWidth, &M::SetAutoWidth).Default(false);
}
TPropInfo CharSpacing() {
  return FloatUnless("CharSpacing", &M::CharSpacing, 0);
}
TPropInfo DisplayFormat() {
  return Property("DisplayFormat", &M::DisplayFormat, &M::SetDisplayFormat);
}
TPropInfo Font() {
  return Property("Font", &TktxComponent::Font, &TktxComponent::SetFont).Stored(&M::IsFontStored);
}
TPropInfo GapX() {
  return FloatUnless("GapX", &M::GapX, 2);
}
TPropInfo GapY() {
  return FloatUnless("GapY", &M::GapY, 1);
}
TPropInfo HAlign() {
  return Property("HAlign", &M::HAlign, &M::HAlign).Default(haLeft);
}
TPropInfo Highlight() {
  return Property("Highlight", &M::Highlight, &M::SetHighlight).Stored(&M::IsHighlightStored);
}
TPropInfo Memo() {
  return Property("Memo", &M::Memo, &M::SetMemo);
}
TPropInfo ParentFont() {
  return Property("ParentFont", &TktxComponent::ParentFont, &TktxComponent::SetParentFont)
      .Default(true);
}
TPropInfo Rotation() {
  return Property("Rotation", &M::Rotation, &M::SetRotation).Default(0);
}
TPropInfo Style() {
  return Property("Style", &M::Style, &M::SetStyle);
}
TPropInfo VAlign() {
  return Property("VAlign", &M::VAlign, &M::VAlign).Default(vaTop);
}

TPropInfo ExpressionDelimiters() {
  TPropInfo info =
      Property("ExpressionDelimiters", &M::ExpressionDelimiters, &M::ExpressionDelimiters);
  // The comma parts the opening from the closing delimiter, so "[,]" means expressions in square
  // brackets.
  info.StoredProc = [](const TObject* o) {
    return static_cast<const M*>(o)->ExpressionDelimiters != "[,]";
  };
  return info;
}
TPropInfo FlowTo() {
  return Property("FlowTo", &M::FlowTo, &M::SetFlowTo);
}
}  // namespace ktx_memo_published

namespace {

using namespace ktx_memo_published;

[[maybe_unused]] const bool kCustomMemoProperties =
    RegisterProperties<M>(Flag("FirstParaBreak", &M::FirstParaBreak, false),
                          Flag("LastParaBreak", &M::LastParaBreak, false), ktx_published::Cursor(),
                          ktx_published::TagStr(), ktx_published::URL());

[[maybe_unused]] const bool kMemoProperties = RegisterProperties<TktxMemoView>(
    AutoWidth(), Flag("AllowExpressions", &M::AllowExpressions, true),
    Flag("AllowHTMLTags", &M::AllowHTMLTags, false), ktx_published::BrushStyle(), CharSpacing(),
    Flag("Clipped", &M::Clipped, true), ktx_published::Color(), ktx_published::DataField(),
    ktx_published::DataSet(), ktx_published::DataSetName(), DisplayFormat(), ExpressionDelimiters(),
    FlowTo(), Font(), ktx_published::Frame(), GapX(), GapY(), HAlign(),
    Flag("HideZeros", &M::HideZeros, false), Highlight(),
    FloatUnless("LineSpacing", &M::LineSpacing, 2), Memo(),
    FloatUnless("ParagraphGap", &M::ParagraphGap, 0), ParentFont(), Rotation(),
    Flag("RTLReading", &M::RTLReading, false), Style(),
    Flag("SuppressRepeated", &M::SuppressRepeated, false),
    Flag("Underlines", &M::Underlines, false),
    Flag("UseDefaultCharset", &M::UseDefaultCharset, false),
    Flag("WordBreak", &M::WordBreak, false), Flag("WordWrap", &M::WordWrap, true),
    Flag("Wysiwyg", &M::Wysiwyg, true), VAlign());

// A system memo publishes a smaller set: the data binding, FlowTo, AllowExpressions and the
// expression delimiters are among those left out of this list.
[[maybe_unused]] const bool kSysMemoProperties = RegisterProperties<TktxSysMemoView>(
    AutoWidth(), ktx_published::BrushStyle(), CharSpacing(), ktx_published::Color(),
    DisplayFormat(), Font(), ktx_published::Frame(), GapX(), GapY(), HAlign(),
    Flag("HideZeros", &M::HideZeros, false), Highlight(), Memo(), ParentFont(), Rotation(),
    Flag("RTLReading", &M::RTLReading, false), Style(),
    Flag("SuppressRepeated", &M::SuppressRepeated, false), VAlign(),
    Flag("WordWrap", &M::WordWrap, true));

[[maybe_unused]] const bool kMemoClasses = (RegisterClasses<TktxMemoView, TktxSysMemoView>(), true);

// The text part of a Boolean format: before the first "," for True, after
// it for anything else (at most 255 characters).
AnsiString BooleanPart(const AnsiString& format, bool value) {
  // "Yes,No" gives "Yes" for true and "No" for false. Without a comma the whole format stands for
  // true and false gives an empty text.
  const size_t comma = format.find(',');
  if (value)
    return format.substr(0, comma);
  return comma == AnsiString::npos ? AnsiString() : format.substr(comma + 1, 255);
}

bool IsZero(const Variant& value) {
  // Texts never count as zero, so a field holding the text "0" stays visible under HideZeros. A
  // value that cannot be converted to a number is not zero either.
  if (VarIsStr(value) || VarIsNull(value) || VarIsEmpty(value))
    return false;
  try {
    return Extended(value) == 0;
  } catch (const Exception&) {
    return false;
  }
}

// The platform's separators in a formatted number replaced by the format's
// own: the last decimal separator and every thousand separator. One pass,
// so that a decimal separator that equals the platform's thousand separator
// is not replaced again.
void ReplaceSeparators(AnsiString& text, const TktxFormat& format) {
  const char decimal = FormatSettings.DecimalSeparator;
  const char thousand = FormatSettings.ThousandSeparator;
  const bool newDecimal =
      format.DecimalSeparator.size() == 1 && format.DecimalSeparator[0] != decimal;
  const bool newThousand =
      format.ThousandSeparator.size() == 1 && format.ThousandSeparator[0] != thousand;
  // The position is found before the loop changes anything. With "." and "," as the platform's
  // decimal and thousand separators and the reverse in the format, "1,234.50" has its decimal at 5
  // and becomes "1.234,50".
  const size_t decimalAt = newDecimal ? text.rfind(decimal) : AnsiString::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == decimalAt)
      text[i] = format.DecimalSeparator[0];
    else if (newThousand && text[i] == thousand)
      text[i] = format.ThousandSeparator[0];
  }
}

// The format of an embedded expression's suffix (the text after " #").
void ParseFormatSuffix(const AnsiString& suffix, TktxFormat& format) {
  // An empty suffix leaves the format as it was constructed.
  if (suffix.empty())
    return;
  AnsiString rest = suffix.substr(1);
  switch (suffix[0]) {
    case 'B':
    case 'b':
      format.Kind = fkBoolean;
      break;
    case 'D':
    case 'd':
    case 'T':
    case 't':
      format.Kind = fkDateTime;
      break;
    case 'N':
    case 'n':
      format.Kind = fkNumeric;
      // The separator typed in the format becomes the decimal separator of the result, while the
      // format itself needs a point: "n%2,2f" gives the separator "," and the format string
      // "%2.2f".
      for (char& c : rest)
        if (c == ',' || c == '-' || c == '.') {
          format.DecimalSeparator = AnsiString(1, c);
          c = '.';
        }
      break;
    // An unknown letter keeps the kind as it is, but is still cut off the format string.
    default:
      break;
  }
  format.FormatStr = rest;
}

}  // namespace

TktxCustomMemoView::TktxCustomMemoView(TComponent* owner)
    : TktxStretcheable(owner),
      Value(Null()),
      FMemo(std::make_unique<TktxWideStrings>()),
      FDisplayFormat(std::make_unique<TktxFormat>()) {
  ObjectStyle.Exclude(osWriteAll);
}

TktxCustomMemoView::~TktxCustomMemoView() {
  // Withdraws the notification request from the target, which may outlive this memo and would
  // otherwise keep a pointer to it.
  SetFlowTo(nullptr);
}

TktxHighlight* TktxCustomMemoView::Highlight() const {
  // Created on first request, even from a const memo. Code that just wants to know whether there
  // is a highlight tests FHighlight itself and so creates none.
  if (!FHighlight)
    FHighlight = std::make_unique<TktxHighlight>();
  return FHighlight.get();
}

WideString TktxCustomMemoView::Text() const {
  return FMemo->Text();
}

bool TktxCustomMemoView::ConvertsCharset() const {
  // ToWide, ToAnsi and the key of the parsed template all go by this one rule. If they disagreed,
  // a text would not survive the way to ANSI and back.
  return Font()->Charset() != DEFAULT_CHARSET && !UseDefaultCharset;
}

WideString TktxCustomMemoView::ToWide(const AnsiString& text) const {
  return ConvertsCharset() ? AnsiToWideByCharset(text, Font()->Charset(), 0) : AnsiToWide(text);
}

AnsiString TktxCustomMemoView::ToAnsi(const WideString& text) const {
  return ConvertsCharset() ? WideToAnsiByCharset(text, Font()->Charset(), 0) : WideToAnsi(text);
}

AnsiString TktxCustomMemoView::AnsiText() const {
  return ToAnsi(Text());
}

void TktxCustomMemoView::SetAnsiText(const AnsiString& value) {
  SetText(ToWide(value));
}

void TktxCustomMemoView::SetFlowTo(TktxCustomMemoView* value) {
  // The old target is released before the pointer is overwritten; passing the same memo again just
  // renews the request.
  if (FFlowTo)
    FFlowTo->RemoveFreeNotification(this);
  FFlowTo = value;
  if (value)
    value->FreeNotification(this);
}

void TktxCustomMemoView::Notification(TComponent* component, TOperation operation) {
  TktxStretcheable::Notification(component, operation);
  // Without this the pointer would outlive a deleted target, and the next FinishGetData would
  // write into it.
  if (operation == TOperation::opRemove && component == FFlowTo)
    FFlowTo = nullptr;
}

void TktxCustomMemoView::SetStyle(const AnsiString& value) {
  // The name is kept even when there is no report or the report has no such style; colour, font
  // and frame then stay as they are.
  FStyle = value;
  TktxReport* report = Report();
  TktxStyleItem* style = report ? report->Styles()->Find(value) : nullptr;
  if (!style)
    return;
  Color = style->Color;
  SetFont(style->Font());
  Frame()->Assign(style->Frame());
}

bool TktxCustomMemoView::IsHighlightStored() const {
  // A highlight whose condition is blank is treated as none and is not written.
  return FHighlight && !Trim(FHighlight->Condition).empty();
}

AnsiString TktxCustomMemoView::GetDescription() const {
  return GetResources()->Get("obText");
}

AnsiString TktxSysMemoView::GetDescription() const {
  return GetResources()->Get("obSysText");
}

// ---------------------------------------------------------------------------
// Values and expressions

WideString TktxCustomMemoView::FormatValue(const Variant& value, TktxFormat* format) {
  // Null and empty values give an empty text whatever the format is, so a Boolean format does not
  // turn them into its false part.
  if (VarIsNull(value) || VarIsEmpty(value))
    return WideString();
  // A text in the font's code page when the font asks for one; else the
  // value's own text, a Unicode one with every letter it holds.
  // A time of day alone (the system variable Time) reads as the time, not
  // as a time on the day dates count from.
  auto plain = [&] {
    // Values from 0 up to but not including 1 have no whole day: 0.5 reads as noon, while 1.5 goes
    // on to the ordinary conversion.
    if (VarType(value) == varDate && VarToDateTime(value) >= 0 && VarToDateTime(value) < 1)
      return ToWide(TimeToStr(VarToDateTime(value)));
    return VarIsStr(value) && ConvertsCharset() ? ToWide(VarToStr(value)) : VarToWideStr(value);
  };
  // A value that does not fit its format, such as a word under a numeric one, raises an exception
  // that is swallowed here, and the result is the plain text. The kind fkText gets there by its
  // break.
  try {
    const AnsiString& fs = format->FormatStr;
    switch (format->Kind) {
      case fkNumeric: {
        AnsiString text;
        if (fs.find('#') != AnsiString::npos || (!fs.empty() && fs[0] == '0'))
          text = FormatFloat(fs, Extended(value));
        else if (fs.find_first_of("du") != AnsiString::npos)
          text = Format(fs, {Integer(value)});
        else
          text = Format(fs, {Extended(value)});
        // Runs on the finished text, since both formatters write the platform's separators.
        ReplaceSeparators(text, *format);
        return AnsiToWide(text);
      }
      case fkDateTime: {
        AnsiString text;
        DateTimeToString(text, fs, VarToDateTime(value));  // a text is read as a date
        return AnsiToWide(text);
      }
      case fkBoolean:
        return AnsiToWide(BooleanPart(fs, bool(value)));
      case fkText:
        break;
    }
  } catch (const Exception&) {
  }
  return plain();
}

TktxCustomMemoView::TPreparedExpression TktxCustomMemoView::PrepareExpression(
    const WideString& expressionText) const {
  TPreparedExpression prepared;
  WideString expression = expressionText;
  // Splits an own format off the expression: "Price #n%2,2f" becomes the expression "Price" and
  // the suffix "n%2,2f".
  const size_t mark = expression.find(u" #");
  if (mark != WideString::npos) {
    const WideString suffix = expression.substr(mark + 2);
    // A closing parenthesis after the mark shows that the mark lies inside a call, as in F('No
    // #1'); the expression is then left whole and gets no format of its own.
    if (suffix.find(u')') == WideString::npos) {
      prepared.SuffixFormat = std::make_unique<TktxFormat>();
      ParseFormatSuffix(WideToAnsi(suffix), *prepared.SuffixFormat);
      expression.resize(mark);
    }
  }
  // Upper-casing keeps the length: only texts as long as a page macro can
  // name one.
  const bool macroLength = expression.size() == 11 || expression.size() == 9;
  const WideString upper = macroLength ? WideUpperCase(expression) : WideString();
  // A page macro is not calculated: its text, brackets included, goes into the result and stays
  // there until ReplacePageMacros fills it in at drawing time.
  if (upper == u"TOTALPAGES#")
    prepared.PageMacro = "[TotalPages#]";
  else if (upper == u"COPYNAME#")
    prepared.PageMacro = "[CopyName#]";
  else
    prepared.Expression = ToAnsi(expression);
  return prepared;
}

WideString TktxCustomMemoView::CalcPrepared(const TPreparedExpression& prepared,
                                            TktxReport* report) {
  // Value keeps the result for FinishGetData, which hands it to the report. Without a report an
  // ordinary expression gives Null and thus an empty text.
  if (!prepared.PageMacro.empty())
    Value = Variant(prepared.PageMacro);
  else if (report)
    Value = report->Calc(prepared.Expression);
  else
    Value = Null();
  // Tests the value and not its formatted text: 0.001 under "%2.2f" still prints as "0.00".
  if (HideZeros && IsZero(Value))
    return WideString();
  // The expression's own format takes precedence over the memo's DisplayFormat.
  return FormatValue(Value,
                     prepared.SuffixFormat ? prepared.SuffixFormat.get() : FDisplayFormat.get());
}

WideString TktxCustomMemoView::CalcAndFormat(const WideString& expressionText) {
  return CalcPrepared(PrepareExpression(expressionText), Report());
}

std::shared_ptr<const TktxCustomMemoView::TExpressionTemplate>
TktxCustomMemoView::ExpressionTemplate(const WideString& text) {
  // The charset belongs to the key because PrepareExpression has already converted the expressions
  // to ANSI with it; -1 stands for no conversion by charset. Whatever else comes to influence the
  // parsing must be added to the key too, or an outdated template would be reused.
  const Integer charset = ConvertsCharset() ? Integer(Font()->Charset()) : -1;
  if (FExpressionTemplate && FExpressionTemplate->Source == text &&
      FExpressionTemplate->Delimiters == ExpressionDelimiters &&
      FExpressionTemplate->Charset == charset)
    return FExpressionTemplate;
  auto parsed = std::make_shared<TExpressionTemplate>();
  parsed->Source = text;
  parsed->Delimiters = ExpressionDelimiters;
  parsed->Charset = charset;
  // Without a comma the whole string is the opening delimiter and the closing one is empty.
  const size_t comma = ExpressionDelimiters.find(',');
  const WideString open = AnsiToWide(ExpressionDelimiters.substr(0, comma));
  const WideString close = comma == AnsiString::npos
                               ? WideString()
                               : AnsiToWide(ExpressionDelimiters.substr(comma + 1, 255));
  parsed->HasOpening = !open.empty() && text.find(open) != WideString::npos;
  // A value put in place of an expression is not scanned again: the text
  // goes on after the expression's closing delimiter. Empty delimiters
  // ("[]") hold no expression: they stay as written and the scan goes on.
  size_t i = 0, from = 0;
  while (parsed->HasOpening) {
    const size_t at = text.find(open, from);
    if (at == WideString::npos)
      break;
    // The extraction counts characters from 1, hence the + 1.
    Integer start = Integer(at) + 1, stop = start;
    const WideString expression = ExtractBracketedW(text, open, close, start, stop);
    // Clamped to the end of the text, so that neither the next search nor the final substr starts
    // beyond it.
    const size_t next = at + std::min<size_t>(stop - start + 1, text.size() - at);
    from = next;
    if (expression.empty())
      continue;
    TPreparedExpression prepared = PrepareExpression(expression);
    prepared.Before = text.substr(i, at - i);
    parsed->Parts.push_back(std::move(prepared));
    i = next;
  }
  parsed->Rest = text.substr(i);
  FExpressionTemplate = parsed;
  return parsed;
}

void TktxCustomMemoView::ExpandExpressions() {
  // This copy of the shared pointer keeps the parts alive during the loop, even if a calculation
  // leads to another template being stored in the memo.
  const std::shared_ptr<const TExpressionTemplate> parsed = ExpressionTemplate(Text());
  if (!parsed->HasOpening)
    return;
  TktxReport* report = Report();
  WideString text;
  // The parts are calculated in text order, so Value ends up with the result of the last one.
  for (const TPreparedExpression& part : parsed->Parts) {
    text += part.Before;
    text += CalcPrepared(part, report);
  }
  text += parsed->Rest;
  // Overwrites the template; the copy made in BeforePrint is what brings it back.
  SetText(text);
}

void TktxCustomMemoView::GetBoundData() {
  TktxDataSet* dataSet = DataSet();
  // A blob goes straight into the lines, bypassing DisplayFormat and HideZeros, and Value is not
  // set from it.
  if (dataSet->IsBlobField(DataField)) {
    dataSet->AssignBlobTo(DataField, FMemo.get());
    return;
  }
  Value = dataSet->GetValue(DataField);
  WideString text;
  // With no format the data set's own display text is used. For a font with its own charset, that
  // text is turned into bytes of the default code page, which are then read again in the font's
  // charset.
  if (FDisplayFormat->Kind != fkText)
    text = FormatValue(Value, FDisplayFormat.get());
  else if (ConvertsCharset())
    text = ToWide(WideToAnsi(dataSet->GetDisplayText(DataField)));
  else
    text = dataSet->GetDisplayText(DataField);
  if (HideZeros && IsZero(Value))
    text.clear();
  SetText(text);
}

void TktxCustomMemoView::FinishGetData() {
  TktxReport* report = Report();
  // Comes before the highlight, so that its condition can refer to the value just obtained.
  if (report)
    report->SetValueVariable(Value);
  if (FHighlight) {
    // Cleared first, as the state of the previous record would otherwise stay on when there is no
    // condition or no report.
    FHighlight->Active = false;
    if (!FHighlight->Condition.empty() && report)
      FHighlight->Active = bool(report->Calc(FHighlight->Condition));
  }
  if (SuppressRepeated) {
    // Compares finished texts, not values. The last text shown is remembered and a suppressed one
    // leaves it alone: A, A, B prints A, a blank and B.
    const WideString text = Text();
    if (!VarIsNull(FLastValue) && VarToWideStr(FLastValue) == text)
      SetText(WideString());
    else
      FLastValue = Variant(text);
  }
  // Splits the text at once: DrawPart leaves what fits in this memo and the rest goes to the
  // target. Expressions are switched off there because the text is already expanded, and brackets
  // that came from data must not be calculated.
  if (FFlowTo) {
    InitPart();
    DrawPart();
    FFlowTo->SetText(PartText);
    FFlowTo->AllowExpressions = false;
  }
}

void TktxCustomMemoView::GetData() {
  TktxStretcheable::GetData();
  // A data binding takes precedence: the memo's own text is then not searched for expressions.
  if (HasDataBinding())
    GetBoundData();
  else if (AllowExpressions)
    ExpandExpressions();
  FinishGetData();
}

void TktxCustomMemoView::BeforePrint() {
  TktxStretcheable::BeforePrint();
  // A bound memo gets its text from the field each time, so it has no template to save. AfterPrint
  // tests the same condition.
  if (HasDataBinding())
    return;
  if (!FSavedLines)
    FSavedLines = std::make_unique<TktxWideStrings>();
  // Must run before GetData replaces the expressions by their results, or every later record would
  // repeat the first one's text.
  FSavedLines->CopyEntries(*FMemo);
}

void TktxCustomMemoView::AfterPrint() {
  TktxStretcheable::AfterPrint();
  if (!HasDataBinding() && FSavedLines)
    FMemo->CopyEntries(*FSavedLines);
}

void TktxCustomMemoView::ReplacePageMacros() {
  if (!AllowExpressions)
    return;
  WideString text = Text();
  // Every page macro ends in "#]", which upper-casing leaves as it is: most
  // texts have none and need no upper-cased copy.
  if (text.find(u"#]") == WideString::npos)
    return;
  bool changed = false;
  const WideString pages = u"[TOTALPAGES#]";
  // The upper-cased copy is made anew after each replacement because the positions shift. The
  // search may resume at the same place, as the inserted digits cannot form the macro again.
  for (size_t at = WideUpperCase(text).find(pages); at != WideString::npos;
       at = WideUpperCase(text).find(pages, at)) {
    text.replace(at, pages.size(), AnsiToWide(IntToStr(TotalPagesValue)));
    changed = true;
  }
  const WideString copy = u"[COPYNAME#]";
  for (size_t at = WideUpperCase(text).find(copy); at != WideString::npos;
       at = WideUpperCase(text).find(copy, at)) {
    // The host names each copy in the global variables CopyName0, CopyName1, ...
    const AnsiString variable = "CopyName" + IntToStr(CopyNumber);
    // A copy without a variable of its own gets an empty name, so the macro never stays visible.
    WideString name;
    if (ktxGlobalVariables().IndexOf(variable) >= 0)
      name = VarToWideStr(ktxGlobalVariables().GetVariable(variable));
    text.replace(at, copy.size(), name);
    // Steps over the inserted name: one that itself contained the macro would otherwise be
    // replaced without end.
    at += name.size();
    changed = true;
  }
  if (changed)
    SetText(text);
}

AnsiString TktxCustomMemoView::GetComponentText() {
  AnsiString text = ToAnsi(Text());
  if (AllowExpressions) {
    const size_t at = AnsiUpperCase(text).find("[TOTALPAGES]");
    // Changes just the returned copy, not the memo; 12 is the length of the macro with its
    // brackets.
    if (at != AnsiString::npos)
      text.replace(at, 12, IntToStr(TotalPagesValue));
  }
  return text;
}

void TktxCustomMemoView::InitPart() {
  // Starts a split: the whole text is still to be placed, and no paragraph has been cut yet.
  PartText = Text();
  FirstParaBreak = false;
  LastParaBreak = false;
}

// ---------------------------------------------------------------------------
// Drawing

void TktxCustomMemoView::BeginDraw(TCanvas* canvas, Extended scaleX, Extended scaleY,
                                   Extended offsetX, Extended offsetY) {
  TktxStretcheable::BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
  const Extended w = Frame()->Width();
  const TktxFrameTypes typ = Frame()->Typ;
  // Shrinks the box by the part of each frame side that lies inside it, then by the gaps. The + 1
  // makes the right and bottom edges exclusive. At scale 1, a box from 0 to 100 with only a left
  // side 3 wide and GapX 2 gets a text from 3 to 99.
  Integer left = X, top = Y, right = X1, bottom = Y1;
  if (typ.Contains(ftLeft))
    left += RoundPixel((scaleX * w - 1) / 2);
  if (typ.Contains(ftRight))
    right -= RoundPixel(scaleX * w / 2);
  if (typ.Contains(ftTop))
    top += RoundPixel((scaleY * w - 1) / 2);
  if (typ.Contains(ftBottom))
    bottom -= RoundPixel(scaleY * w / 2);
  const Integer gx = RoundPixel(scaleX * GapX), gy = RoundPixel(scaleY * GapY);
  FTextRect = TRect{left + gx, top + gy, right - gx + 1, bottom - gy + 1};
}

void TktxCustomMemoView::Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                              Extended offsetY) {
  // Comes before the text is saved, so the filled-in page numbers stay in the memo after drawing.
  if (!IsDesigning)
    ReplacePageMacros();
  // In the designer a bound object shows what it is bound to.
  const bool showBinding = IsDesigning && HasDataBinding();
  const WideString savedText = Text();
  if (showBinding)
    SetText(AnsiToWide("[" + (DataSet() ? DataSet()->UserName() : DataSetName()) + ".\"" +
                       DataField + "\"]"));
  // Saved because an active highlight overwrites Color in SetLayoutOptions; the closing function
  // restores it even when drawing fails.
  const TColor savedColor = Color;
  TktxDrawText* layout = Layout();
  TryFinally(
      [&] {
        TktxTextLayoutGuard guard(layout);
        // Must precede the inherited Draw, which then finds the highlight's colour and the width
        // set by AutoWidth. The text comes last, on top of background and underlines.
        SetDrawParams(canvas, scaleX, scaleY, offsetX, offsetY);
        TktxStretcheable::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
        if (Underlines && FRotation == 0)
          DrawUnderlines(canvas, layout);
        layout->DrawLines(canvas, HAlign, VAlign);
      },
      [&] {
        Color = savedColor;
        if (showBinding)
          SetText(savedText);
      });
}

void TktxCustomMemoView::DrawUnderlines(TCanvas* canvas, TktxDrawText* layout) {
  TPen* pen = canvas->Pen();
  pen->SetColor(Frame()->Color());
  pen->SetWidth(FFrameWidth);
  pen->SetStyle(psSolid);
  pen->SetMode(pmCopy);
  const Extended step = layout->GetLineStep() * FScaleY;
  // A step of zero or less would keep the loop below from ending.
  if (step <= 0)
    return;
  // y stays fractional and is rounded for each line, so errors do not add up down the page. With a
  // step of 15, GapY 1, LineSpacing 2 and scale 1, the lines lie 15, 30, 45 and so on below the
  // top.
  for (Extended y = Y + step + (GapY - LineSpacing + 1) * FScaleY; y < Y1; y += step) {
    canvas->MoveTo(X, RoundPixel(y));
    canvas->LineTo(X1, RoundPixel(y));
  }
}

// ---------------------------------------------------------------------------
// Layout

TktxDrawText* TktxCustomMemoView::Layout() {
  // One layout object serves several memos, so each use takes the guard and sets the options and
  // text again instead of relying on earlier ones.
  return SharedDrawText();
}

void TktxCustomMemoView::SetLayoutOptions(TktxDrawText* layout) {
  // In the designer the text shows whole, as its editors keep it; a run
  // draws it in the font's code page.
  layout->KeepDefaultCharset = UseDefaultCharset || IsDesigning;
  // Writes to the memo's own Color, so whoever calls this, directly or through SetDrawParams, has
  // to save and restore it.
  if (FHighlight && FHighlight->Active) {
    layout->AssignFont(FHighlight->Font());
    Color = FHighlight->Color;
  } else {
    layout->AssignFont(Font());
  }
  layout->ConfigureLayout(WordWrap, AllowHTMLTags, RTLReading, WordBreak, Clipped, Wysiwyg,
                          FRotation);
  layout->SetSpacing(ParagraphGap, CharSpacing, LineSpacing);
}

void TktxCustomMemoView::LoadAtScaleOne(TktxDrawText* layout, const TRect& bounds) {
  // Text and device rectangle are the same and all scales are 1, so the measurements come out in
  // the memo's own units.
  layout->SetScaleAndBounds(bounds, bounds, 1, 1, 1);
  layout->AssignLines(FMemo.get());
}

Extended TktxCustomMemoView::VerticalRoom() const {
  // The unscaled counterpart of the insets in BeginDraw, plus the shadow; a change to one needs
  // the same change in the other. With GapY 1, a frame 1 wide at top and bottom and no shadow, it
  // is 2 + 0 + 0.5 = 2.5.
  const Extended w = Frame()->Width();
  Extended room = 2 * GapY;
  if (Frame()->Typ.Contains(ftTop))
    room += (w - 1) / 2;
  if (Frame()->Typ.Contains(ftBottom))
    room += w / 2;
  if (Frame()->DropShadow)
    room += Frame()->ShadowWidth;
  return room;
}

Extended TktxCustomMemoView::HorizontalRoom() const {
  const Extended w = Frame()->Width();
  Extended room = 2 * GapX;
  if (Frame()->Typ.Contains(ftLeft))
    room += (w - 1) / 2;
  if (Frame()->Typ.Contains(ftRight))
    room += w / 2;
  if (Frame()->DropShadow)
    room += Frame()->ShadowWidth;
  return room;
}

void TktxCustomMemoView::SetDrawParams(TCanvas* canvas, Extended scaleX, Extended scaleY,
                                       Extended offsetX, Extended offsetY) {
  TktxDrawText* layout = Layout();
  SetLayoutOptions(layout);
  if (FAutoWidth && !IsDesigning) {
    // The large bounds keep ordinary lines from wrapping, so the longest one gives the natural
    // width.
    LoadAtScaleOne(layout, TRect{0, 0, 10000, 10000});
    const Extended oldWidth = Width();
    const Extended newWidth = layout->GetMaxLineWidth() + HorizontalRoom();
    // The left edge moves so that the aligned edge or the middle stays in place. At left 100,
    // shrinking from 80 to 50 moves it to 130 for right alignment, keeping the right edge at 180,
    // and to 115 for centred text.
    if (HAlign == haRight)
      SetLeft(Left() + oldWidth - newWidth);
    else if (HAlign == haCenter)
      SetLeft(Left() + (oldWidth - newWidth) / 2);
    SetWidth(newWidth);
    // The neighbours may depend on the width just changed.
    if (Parent())
      Parent()->AlignChildren();
  }
  // BeginDraw leaves its result in FTextRect, so it runs twice: first for the device rectangle,
  // then at scale 1 for the rectangle in which lines are broken. FTextRect gets the device
  // rectangle back afterwards. Breaking lines at scale 1 keeps the breaks independent of the zoom.
  BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
  const TRect deviceRect = FTextRect;
  BeginDraw(canvas, 1, 1, 0, 0);
  FLayoutRect = FTextRect;
  FTextRect = deviceRect;
  if (!IsPrinting)
    PrintScale = 1;
  layout->SetScaleAndBounds(FLayoutRect, deviceRect, scaleX, scaleY, PrintScale);
  layout->AssignLines(FMemo.get());
  layout->SetParagraphBreaks(FirstParaBreak, LastParaBreak);
}

Extended TktxCustomMemoView::CalcHeight() {
  TktxDrawText* layout = Layout();
  TktxTextLayoutGuard guard(layout);
  const TColor savedColor = Color;
  Extended height = 0;
  TryFinally(
      [&] {
        SetLayoutOptions(layout);
        TRect bounds{0, 0, 10000, 10000};
        // With a fixed width the text must wrap as it will in print, so the real text rectangle is
        // used; with AutoWidth lines are not limited by the present width.
        if (!FAutoWidth) {
          BeginDraw(nullptr, 1, 1, 0, 0);
          FLayoutRect = FTextRect;
          bounds = FLayoutRect;
        }
        layout->SetScaleAndBounds(bounds, bounds, 1, 1, 1);
        height = Extended(Round(layout->TextHeightOf(FMemo.get()) + VerticalRoom()));
      },
      [&] { Color = savedColor; });
  return height;
}

Extended TktxCustomMemoView::CalcWidth() {
  TktxDrawText* layout = Layout();
  TktxTextLayoutGuard guard(layout);
  const TColor savedColor = Color;
  Extended width = 0;
  TryFinally(
      [&] {
        SetLayoutOptions(layout);
        LoadAtScaleOne(layout, TRect{0, 0, 10000, 10000});
        // Only reports the width; unlike SetDrawParams it leaves the memo's bounds alone.
        width = Extended(Round(layout->GetMaxLineWidth() + HorizontalRoom()));
      },
      [&] { Color = savedColor; });
  return width;
}

Extended TktxCustomMemoView::DrawPart() {
  TktxDrawText* layout = Layout();
  TktxTextLayoutGuard guard(layout);
  const TColor savedColor = Color;
  Extended unused = 0;
  TryFinally(
      [&] {
        // Each call takes up the text the previous one left in PartText. Afterwards the memo holds
        // the part that fits and PartText the remainder, which is empty once all is placed.
        SetText(PartText);
        SetDrawParams(nullptr, 1, 1, 0, 0);
        bool paraBreak = false;
        WideString rest;
        // The overflow is taken before the fitted text is read and before SetText replaces the
        // memo's lines.
        layout->TakeOverflowText(paraBreak, rest);
        SetText(layout->GetFittedText());
        PartText = rest;
        LastParaBreak = paraBreak;
        unused = layout->GetUnusedHeight();
      },
      [&] { Color = savedColor; });
  // An unused height of exactly 0 is returned as the full height.
  return unused == 0 ? Height() : unused;
}

WideString TktxCustomMemoView::GetDisplayedText(bool wrapped) {
  TktxDrawText* layout = Layout();
  TktxTextLayoutGuard guard(layout);
  const TColor savedColor = Color;
  WideString text;
  TryFinally(
      [&] {
        // Needs no canvas, but runs the full setup, so AutoWidth may change the bounds here as
        // well.
        SetDrawParams(nullptr, 1, 1, 0, 0);
        text = wrapped ? layout->GetWrappedText() : layout->StripTags(Text());
      },
      [&] { Color = savedColor; });
  return text;
}

// ---------------------------------------------------------------------------
// Difference text

AnsiString TktxCustomMemoView::Diff(TktxComponent* sourceComponent) {
  AnsiString text = TktxStretcheable::Diff(sourceComponent);
  auto* source = ComponentAs<TktxCustomMemoView>(sourceComponent);
  // Against a source that is not a memo, only the inherited differences are given.
  if (!source)
    return text;
  auto flag = [&text](const char* name, bool value, bool other) {
    if (value != other)
      AddDiffAttr(text, name, DiffBool(value));
  };
  auto number = [&text](const char* name, Extended value, Extended other) {
    if (AttrDiffers(value, other))
      AddDiffAttr(text, name, FloatToStr(value));
  };
  // Enumerations are written by their number, so reordering their values would change the meaning
  // of texts already written.
  auto ordinal = [&text](const char* name, Integer value, Integer other) {
    if (value != other)
      AddDiffAttr(text, name, IntToStr(value));
  };
  auto string = [&text](const char* name, const AnsiString& value, const AnsiString& other) {
    if (value != other)
      AddDiffAttr(text, name, EscapeXMLText(value));
  };
  flag("AutoWidth", FAutoWidth, source->FAutoWidth);
  number("CharSpacing", CharSpacing, source->CharSpacing);
  number("GapX", GapX, source->GapX);
  number("GapY", GapY, source->GapY);
  ordinal("HAlign", Integer(HAlign), Integer(source->HAlign));
  // A missing highlight counts as inactive, and reading the fields directly avoids creating one.
  flag("Highlight.Active", FHighlight && FHighlight->Active,
       source->FHighlight && source->FHighlight->Active);
  number("LineSpacing", LineSpacing, source->LineSpacing);
  flag("UseDefaultCharset", UseDefaultCharset, source->UseDefaultCharset);
  WideString memo = Text();
  // Drops a single closing line break, which the list of lines adds: "Total\r\n" is written as
  // "Total", and a blank last line of the text itself is kept.
  if (memo.size() >= 2 && memo.compare(memo.size() - 2, 2, u"\r\n") == 0)
    memo.resize(memo.size() - 2);
  // The text is written even when it equals the source's, unlike the attributes around it.
  text += " u=\"";
  AppendEscapedXMLText(text, Utf8Encode(memo));
  text += '"';
  number("ParagraphGap", ParagraphGap, source->ParagraphGap);
  ordinal("Rotation", FRotation, source->FRotation);
  flag("RTLReading", RTLReading, source->RTLReading);
  flag("Underlines", Underlines, source->Underlines);
  ordinal("VAlign", Integer(VAlign), Integer(source->VAlign));
  flag("WordWrap", WordWrap, source->WordWrap);
  TktxFormat* format = FDisplayFormat.get();
  TktxFormat* sourceFormat = source->FDisplayFormat.get();
  ordinal("DisplayFormat.Kind", Integer(format->Kind), Integer(sourceFormat->Kind));
  string("DisplayFormat.DecimalSeparator", format->DecimalSeparator,
         sourceFormat->DecimalSeparator);
  string("DisplayFormat.ThousandSeparator", format->ThousandSeparator,
         sourceFormat->ThousandSeparator);
  string("DisplayFormat.FormatStr", format->FormatStr, sourceFormat->FormatStr);
  // Both break marks describe this part alone and are therefore not compared with the source.
  if (FirstParaBreak)
    AddDiffAttr(text, "FirstParaBreak", "1");
  if (LastParaBreak)
    AddDiffAttr(text, "LastParaBreak", "1");
  // Prepares for the next part: if this one ended inside a paragraph, the next begins inside it.
  // Writing the difference thus changes the memo, so it must be done once for each part, after its
  // DrawPart and before the next.
  FirstParaBreak = LastParaBreak;
  LastParaBreak = false;
  return text;
}
