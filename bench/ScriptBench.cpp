// The script interpreter against Lua 5.4 on the same three programs:
// recursion, a long arithmetic loop with an occasional text join, and many
// calls of a small function. Both sides time only the run, not the compile
// or the start of the process. Prints ours/Lua for each with its target.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

#include "script/Script.h"

namespace {

constexpr double kTarget = 10.0;

struct Program {
  const char* what;
  const char* pascal;
  const char* lua;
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
};

// Seconds of the run, or a negative number when it failed.
double RunOurs(const Program& program, AnsiString& result) {
  TmvScript script;
  script.AddRTTI();
  script.Lines()->SetText(program.pascal);
  if (!script.Compile()) {
    std::printf("compile error: %s at %s\n", script.LastError.c_str(), script.LastErrorPos.c_str());
    return -1;
  }
  QElapsedTimer timer;
  timer.start();
  script.Execute();
  const double seconds = timer.nsecsElapsed() / 1e9;
  result = VarToStr(script.Find("r")->GetValue());
  return seconds;
}

double RunLua(const Program& program, AnsiString& result) {
  const QString code = QString("local t = os.clock()\n") + program.lua +
                       "io.write(string.format('%.6f %d', os.clock() - t, r))\n";
  QProcess lua;
  lua.start("lua5.4", {"-e", code});
  if (!lua.waitForFinished(600000) || lua.exitCode() != 0) {
    std::printf("lua5.4 failed: %s\n", lua.readAllStandardError().constData());
    return -1;
  }
  const QList<QByteArray> parts = lua.readAllStandardOutput().split(' ');
  result = parts.value(1).toStdString();
  return parts.value(0).toDouble();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bool met = true;
  for (const Program& program : kPrograms) {
    AnsiString ours, theirs;
    const double oursSeconds = RunOurs(program, ours);
    const double luaSeconds = RunLua(program, theirs);
    if (oursSeconds < 0 || luaSeconds <= 0 || ours != program.result || theirs != program.result) {
      std::printf("%s: failed (ours %s, Lua %s, expected %s)\n", program.what, ours.c_str(),
                  theirs.c_str(), program.result);
      met = false;
      continue;
    }
    const double ratio = oursSeconds / luaSeconds;
    std::printf("%s: ours %.3f s, Lua %.3f s, ratio %.2f (target %.2f)%s\n", program.what,
                oursSeconds, luaSeconds, ratio, kTarget, ratio <= kTarget ? "" : " NOT MET");
    met = met && ratio <= kTarget;
  }
  return met ? 0 : 1;
}
