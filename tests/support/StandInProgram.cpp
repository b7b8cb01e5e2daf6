// The printers come before the framework, which the header brings.
#include "tests/support/StandInProgram.h"
#include "tests/support/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sstream>

#include "tests/support/WaitUntil.h"

namespace {

// Gives an empty string when the file cannot be opened, so a record not yet written reads as no
// starts and an ended process as one without a name.
std::string ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The command the process runs now ("sleep" once the stand-in runs on).
std::string CommandOf(pid_t pid) {
  std::string name = ReadAll(QString("/proc/%1/comm").arg(pid));
  while (!name.empty() && name.back() == '\n')
    name.pop_back();
  return name;
}

}  // namespace

StandInProgram::StandInProgram() = default;

StandInProgram::~StandInProgram() {
  // The record lies in dir_, which is still there while this body runs. A process that has ended
  // gives no name and is passed over, as is one whose number now belongs to another command.
  for (const TStart& start : Starts())
    if (CommandOf(start.Pid) == "sleep")
      ::kill(start.Pid, SIGKILL);
  if (onPath_) {
    if (hadPath_)
      qputenv("PATH", savedPath_);
    else
      qunsetenv("PATH");
  }
}

void StandInProgram::WriteAs(const std::string& path) const {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
  // The shell records its own process number, and exec keeps that number for sleep, so the
  // recorded one can be watched and killed later. Appending keeps the earlier starts.
  const QString script = QString(
                             "#!/bin/sh\n"
                             "printf '%s %s\\n' \"$$\" \"$*\" >>'%1'\n"
                             "exec sleep 600 </dev/null >/dev/null 2>&1\n")
                             .arg(dir_.filePath("starts"));
  file.write(script.toLocal8Bit());
  file.close();
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void StandInProgram::PutOnPath(const std::string& name) {
  const QString bin = dir_.filePath("bin");
  ASSERT_TRUE(QDir().mkpath(bin));
  WriteAs((bin + "/").toStdString() + name);
  // Only the first call saves PATH: a second name goes into the same folder, and saving again
  // would keep the changed value as the one to restore.
  if (!onPath_) {
    onPath_ = true;
    hadPath_ = qEnvironmentVariableIsSet("PATH");
    savedPath_ = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + (hadPath_ ? ":" + savedPath_ : QByteArray()));
  }
}

std::string StandInProgram::Recorded() const {
  return ReadAll(dir_.filePath("starts"));
}

std::vector<StandInProgram::TStart> StandInProgram::Starts() const {
  std::vector<TStart> starts;
  std::istringstream lines(Recorded());
  for (std::string line; std::getline(lines, line);) {
    // "4711 a b" gives Pid 4711 and Arguments "a b"; a start without arguments leaves "4711 " and
    // gives empty Arguments.
    const auto space = line.find(' ');
    starts.push_back({pid_t(std::stol(line.substr(0, space))),
                      space == std::string::npos ? "" : line.substr(space + 1)});
  }
  return starts;
}

testing::AssertionResult StandInProgram::WaitForStarts(std::size_t count) const {
  return WaitUntil("the stand-in started " + std::to_string(count) + " time(s)", [&] {
    const std::vector<TStart> starts = Starts();
    if (starts.size() < count)
      return false;
    // The line is written before the exec, so a recorded process may still be the shell, with its
    // streams not yet on /dev/null.
    for (const TStart& start : starts)
      if (CommandOf(start.Pid) != "sleep")
        return false;
    return true;
  });
}

testing::AssertionResult StandInProgram::HoldsOnlyStandardDescriptors(pid_t pid) {
  const QDir fds(QString("/proc/%1/fd").arg(pid));
  if (!fds.exists())
    return testing::AssertionFailure() << "process " << pid << " is not running";
  std::string others;
  // QDir::System brings in links whose target is no file, such as "socket:[123]" or a pipe, which
  // would otherwise go unlisted.
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    if (fd == "0" || fd == "1" || fd == "2")
      continue;
    others += " " + fd.toStdString() + " -> " +
              QFileInfo(fds.filePath(fd)).symLinkTarget().toStdString() + ";";
  }
  if (others.empty())
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "process " << pid << " holds" << others;
}
