// The script interpreter against Lua 5.4 on the same programs: recursion, a
// long arithmetic loop with an occasional text join, many calls of a small
// function, text building over Cyrillic text, and a report expression over a
// variable and a dataset field evaluated through the report's expression
// cache as a text object of a book report evaluates it on every row. Both
// sides time only the run (the processor time of the best of a few rounds),
// not the compile or the start of the process; both work on the same
// Windows-1251 bytes. Prints ours/Lua for each with its target.
#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "script/Script.h"

namespace {

constexpr double kTarget = 4.0;
constexpr int kRounds = 5;

struct Program {
  const char* what;
  const char* pascal;  // UTF-8; the script gets it in Windows-1251
  const char* lua;     // UTF-8; Lua gets it in Windows-1251
  const char* result;  // the value of r after the run
};

const Program kPrograms[] = {
    {"recursive fib(25)",
     "var r: Integer;\r\n"
     "function Fib(n: Integer): Integer;\r\n"
     "begin\r\n"
     "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2)\r\n"
     "end;\r\n"
     "begin\r\n"
     "  r := Fib(25)\r\n"
     "end.\r\n",
     "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end\n"
     "r = fib(25)\n",
     "75025"},
    {"1,000,000-step arithmetic loop",
     "var i, r: Integer; x: Double; s: String;\r\n"
     "begin\r\n"
     "  r := 0; x := 0; s := '';\r\n"
     "  for i := 1 to 1000000 do\r\n"
     "  begin\r\n"
     "    r := r + i mod 7;\r\n"
     "    x := x + i * 0.5;\r\n"
     "    if i mod 1000 = 0 then s := s + 'x'\r\n"
     "  end\r\n"
     "end.\r\n",
     "r = 0 local x = 0 local s = ''\n"
     "for i = 1, 1000000 do\n"
     "  r = r + i % 7\n"
     "  x = x + i * 0.5\n"
     "  if i % 1000 == 0 then s = s .. 'x' end\n"
     "end\n",
     "2999998"},
    {"100,000 calls of a two-argument function",
     "var i, r: Integer;\r\n"
     "function Add(a, b: Integer): Integer;\r\n"
     "begin\r\n"
     "  Result := a + b\r\n"
     "end;\r\n"
     "begin\r\n"
     "  r := 0;\r\n"
     "  for i := 1 to 100000 do r := Add(r, i) mod 1000\r\n"
     "end.\r\n",
     "local function add(a, b) return a + b end\n"
     "r = 0\n"
     "for i = 1, 100000 do r = add(r, i) % 1000 end\n",
     "0"},
    {"100,000 steps of text building over Cyrillic text",
     "var i, p, r: Integer; s, t: String;\r\n"
     "begin\r\n"
     "  s := ''; r := 0;\r\n"
     "  for i := 1 to 100000 do\r\n"
     "  begin\r\n"
     "    t := 'Счёт № ' + IntToStr(i) + ' от ООО «Ромашка»';\r\n"
     "    p := Pos('от', t);\r\n"
     "    s := s + Copy(t, p + 3, 3);\r\n"
     "    if Length(s) > 300 then s := Copy(s, 150, 200);\r\n"
     "    r := r + p + Length(s)\r\n"
     "  end\r\n"
     "end.\r\n",
     "local s = '' r = 0\n"
     "for i = 1, 100000 do\n"
     "  local t = 'Счёт № ' .. tostring(i) .. ' от ООО «Ромашка»'\n"
     "  local p = string.find(t, 'от', 1, true)\n"
     "  s = s .. string.sub(t, p + 3, p + 5)\n"
     "  if #s > 300 then s = string.sub(s, 150, 349) end\n"
     "  r = r + p + #s\n"
     "end\n",
     "23980521"},
};

// The report case: the expression of a text object of a book report over a
// variable the host sets and a field of the book's dataset, 1,000 rows.
constexpr int kReportRows = 1000;
constexpr int kReportEvaluations = 100000;
const char* const kReportExpression =
    "FormatFloat('#,##0.00', <T_SUMMA> + <Книга.\"SUMMA2\"> * 0.13)";
const char* const kReportLua =
    "local vars = {T_SUMMA = 500.25}\n"
    "local rows = {}\n"
    "for k = 1, 1000 do rows[k] = {SUMMA2 = k * 1.25} end\n"
    "local function get(name) return vars[name] end\n"
    "local function field(row, name) return row[name] end\n"
    "for i = 1, 100000 do\n"
    "  local row = rows[(i - 1) % 1000 + 1]\n"
    "  r = string.format('%.2f', get('T_SUMMA') + field(row, 'SUMMA2') * 0.13)\n"
    "end\n";
const char* const kReportResult = "662.75";

double ProcessSeconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// The processor seconds of the fastest of kRounds runs.
double BestOf(const std::function<void()>& run) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const double start = ProcessSeconds();
    run();
    best = std::min(best, ProcessSeconds() - start);
  }
  return best;
}

// Seconds of the run, or a negative number when it failed.
double RunOurs(const Program& program, AnsiString& result) {
  TmvScript script;
  script.AddRTTI();
  script.Lines()->SetText(Utf8ToAnsi(program.pascal));
  if (!script.Compile()) {
    std::printf("compile error: %s at %s\n", script.LastError.c_str(), script.LastErrorPos.c_str());
    return -1;
  }
  const double seconds = BestOf([&] { script.Execute(); });
  result = VarToStr(script.Find("r")->GetValue());
  return seconds;
}

double RunReport(AnsiString& result) {
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  report.EngineOptions()->UseProcessDataSetList = false;
  report.EnsureDataPage();
  auto* data = new TktxUserDataSet(&report);
  data->SetParent(report.Pages(0));
  data->SetUserName(Utf8ToAnsi("Книга"));
  data->RangeEnd = reCount;
  data->RangeEndCount = kReportRows;
  data->Fields()->Add("SUMMA2");
  data->OnGetValue = [data](const AnsiString& name, Variant& value) {
    if (AnsiSameText(name, "SUMMA2"))
      value = (data->RecNo + 1) * 1.25;
  };
  report.DataSets->Add(data);
  report.Variables.SetVariable("T_SUMMA", Variant(500.25));
  if (!report.PrepareScript()) {
    std::printf("report script: %s\n", report.Errors->Text().c_str());
    return -1;
  }
  const AnsiString expression = Utf8ToAnsi(kReportExpression);
  Variant value;
  const double seconds = BestOf([&] {
    data->First();
    for (int i = 0; i < kReportEvaluations; ++i) {
      value = report.Calc(expression);
      data->Next();
      if (data->Eof())
        data->First();
    }
  });
  result = VarToStr(value);
  std::replace(result.begin(), result.end(), ',', '.');
  return seconds;
}

// Lua runs the program kRounds times and gives its fastest time and r.
double RunLua(const char* program, AnsiString& result) {
  const AnsiString code =
      "local best = 1e30\n"
      "for round = 1, " +
      std::to_string(kRounds) +
      " do\n"
      "local t = os.clock()\n" +
      Utf8ToAnsi(program) +
      "best = math.min(best, os.clock() - t)\n"
      "end\n"
      "io.write(string.format('%.6f ', best), tostring(r))\n";
  QProcess lua;
  lua.start("lua5.4", {"-"});
  lua.write(code.data(), static_cast<qint64>(code.size()));
  lua.closeWriteChannel();
  if (!lua.waitForFinished(600000) || lua.exitCode() != 0) {
    std::printf("lua5.4 failed: %s\n", lua.readAllStandardError().constData());
    return -1;
  }
  const QByteArray output = lua.readAllStandardOutput();
  const qsizetype space = output.indexOf(' ');
  result = output.mid(space + 1).toStdString();
  return output.left(space).toDouble();
}

// Prints the line of one case; false when it failed or missed the target.
bool Report(const char* what, double ours, const AnsiString& oursResult, double lua,
            const AnsiString& luaResult, const char* expected) {
  if (ours < 0 || lua <= 0 || oursResult != expected || luaResult != expected) {
    std::printf("%s: failed (ours %s, Lua %s, expected %s)\n", what, oursResult.c_str(),
                luaResult.c_str(), expected);
    return false;
  }
  const double ratio = ours / lua;
  std::printf("%s: ours %.3f s, Lua %.3f s, ratio %.2f (target %.2f)%s\n", what, ours, lua, ratio,
              kTarget, ratio <= kTarget ? "" : " NOT MET");
  return ratio <= kTarget;
}

}  // namespace

int main(int argc, char** argv) {
  // The report needs the application object of a GUI program, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // A case number (from 1) on the command line runs that case alone.
  const int only = argc > 1 ? std::atoi(argv[1]) : 0;
  const int programs = static_cast<int>(std::size(kPrograms));
  bool met = true;
  for (int i = 0; i < programs; ++i) {
    if (only != 0 && only != i + 1)
      continue;
    const Program& program = kPrograms[i];
    AnsiString ours, theirs;
    const double oursSeconds = RunOurs(program, ours);
    const double luaSeconds = RunLua(program.lua, theirs);
    met = Report(program.what, oursSeconds, ours, luaSeconds, theirs, program.result) && met;
  }
  if (only != 0 && only != programs + 1)
    return met ? 0 : 1;
  AnsiString ours, theirs;
  const double oursSeconds = RunReport(ours);
  const double luaSeconds = RunLua(kReportLua, theirs);
  met = Report("100,000 report expressions through the expression cache", oursSeconds, ours,
               luaSeconds, theirs, kReportResult) &&
        met;
  return met ? 0 : 1;
}
