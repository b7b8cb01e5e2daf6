// A stand-in for a program that the program starts and leaves running (the
// desktop's opener, the archived copy of the program): each start records
// its process and what it was given, then goes on running, as the real one
// would, until the stand-in object goes (its standard streams on /dev/null,
// so that it holds no output of the tests). A test sees what it was asked
// to open and what descriptors it holds meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <sys/types.h>

#include <string>
#include <vector>

class StandInProgram {
 public:
  StandInProgram();
  // Ends the stand-ins started meanwhile and restores PATH.
  ~StandInProgram();
  StandInProgram(const StandInProgram&) = delete;
  StandInProgram& operator=(const StandInProgram&) = delete;

  // Writes the stand-in as the executable file path.
  void WriteAs(const std::string& path) const;
  // Puts the stand-in first on PATH as name (e.g. "xdg-open") while the
  // object lives.
  void PutOnPath(const std::string& name);

  struct TStart {
    pid_t Pid = 0;
    std::string Arguments;  // separated by spaces
  };
  // The starts recorded so far.
  std::vector<TStart> Starts() const;
  // Waits until count starts are recorded and each runs on as the stand-in.
  testing::AssertionResult WaitForStarts(std::size_t count) const;

  // Success when the process holds no descriptor but 0, 1 and 2; else the
  // failure lists what else it holds.
  static testing::AssertionResult HoldsOnlyStandardDescriptors(pid_t pid);

 private:
  std::string Recorded() const;

  QTemporaryDir dir_;
  bool onPath_ = false;
  bool hadPath_ = false;
  QByteArray savedPath_;
};
