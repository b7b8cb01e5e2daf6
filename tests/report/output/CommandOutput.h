// Runs a shell command for a test and returns what it printed on standard
// output and standard error; fails a test whose files a tool opens that is
// missing (scripts/setup.sh installs every one), has qpdf check a PDF
// file and tells the orientations of its sheets.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TimeFactor.h"

struct TCommandOutput {
  std::string Text;
  int Status = 0;  // as pclose reports it; 0 when the command succeeded
};

inline TCommandOutput RunCommand(const std::string& command) {
  TCommandOutput result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    result.Status = -1;
    return result;
  }
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.Text.append(buffer, n);
  result.Status = pclose(pipe);
  return result;
}

inline bool ToolInstalled(const std::string& tool) {
  return RunCommand("command -v '" + tool + "'").Status == 0;
}

// Fails the test (from its body or its fixture's SetUp) where a tool it
// opens the written files with is not installed: a machine the setup has
// furnished has them all.
#define REQUIRE_TOOLS(...)                \
  for (const char* tool_ : {__VA_ARGS__}) \
    if (!ToolInstalled(tool_))            \
  GTEST_FAIL() << tool_ << " is not installed; scripts/setup.sh installs it"

// What qpdf finds wrong with the PDF file's structure, cross-reference
// table and streams (an encrypted file opened with the password); empty
// when it finds nothing.
inline std::string QpdfFault(const std::string& file, const std::string& password = "") {
  const std::string options = password.empty() ? "" : " --password='" + password + "'";
  const TCommandOutput check = RunCommand("qpdf --check" + options + " '" + file + "'");
  return check.Status == 0 ? "" : check.Text;
}

// The sheets of a printed PDF file, "P" for a portrait A4 sheet and "L" for
// a landscape one, in order.
inline std::string SheetOrientations(const std::string& file) {
  const TCommandOutput info = RunCommand("pdfinfo -f 1 -l 1000 '" + file + "'");
  std::string sheets;
  const std::regex size("Page +[0-9]+ size: +([0-9.]+) x ([0-9.]+) pts");
  for (auto it = std::sregex_iterator(info.Text.begin(), info.Text.end(), size);
       it != std::sregex_iterator(); ++it) {
    const double width = std::stod((*it)[1].str()), height = std::stod((*it)[2].str());
    const bool a4 = std::abs(std::max(width, height) - 841.9) < 1 &&
                    std::abs(std::min(width, height) - 595.3) < 1;
    sheets += !a4 ? "?" : width < height ? "P" : "L";
  }
  return sheets;
}

// The office suite's user profile for the test program: its first start
// makes it, its later starts find it and skip that set-up, seconds of
// processor time each (many times that on a busy machine). The tests of one
// program start the suite one at a time, so one profile serves them all.
inline const std::string& OfficeProfile() {
  static const QTemporaryDir folder(QDir::tempPath() + "/orvek-office-XXXXXX");
  static const std::string path = folder.path().toStdString();
  return path;
}

// The longest one conversion may take: a start with a new profile takes a
// few seconds on a quiet machine.
inline constexpr int kOfficeCeilingSeconds = 180;

// Has the office suite convert the files names of folder, all in one start
// of the suite, with convert (a target extension, or one with its filter and
// options) and returns the path of each file it wrote, stem.extension; fails
// the test for each file it wrote none for, or where the suite ran past its
// ceiling (one conversion's for each file, stretched by the test time factor).
// environment: variables set for the office suite alone ("LC_ALL=ru_RU.UTF-8"
// to read the file as a reader in Russia does).
inline std::vector<std::string> OfficeConvertEach(const std::string& folder,
                                                  const std::vector<std::string>& names,
                                                  const std::string& convert,
                                                  const std::string& extension,
                                                  const std::string& environment = "") {
  std::vector<std::string> converted;
  std::string files;
  for (const std::string& name : names) {
    converted.push_back(folder + "/" + name.substr(0, name.rfind('.')) + "." + extension);
    RunCommand("rm -f '" + converted.back() + "'");
    files += " '" + name + "'";
  }
  const std::string ceiling =
      std::to_string(kOfficeCeilingSeconds * TestTimeFactor() * int(names.size()));
  const TCommandOutput run =
      RunCommand("cd '" + folder + "' && HOME='" + OfficeProfile() + "' " + environment +
                 " timeout -k 10 " + ceiling + " soffice '-env:UserInstallation=file://" +
                 OfficeProfile() + "/profile' --headless --convert-to " + convert + files);
  EXPECT_NE(124 << 8, run.Status) << "the office suite was still converting" << files << " after "
                                  << ceiling << " s: stopped";
  EXPECT_EQ(0, run.Status) << run.Text;
  for (const std::string& file : converted)
    EXPECT_EQ(0, RunCommand("test -s '" + file + "'").Status)
        << "nothing converted to " << file << ": " << run.Text;
  return converted;
}

// Has the office suite convert the file name of folder (OfficeConvertEach)
// and returns the path of the file it wrote.
inline std::string OfficeConvert(const std::string& folder, const std::string& name,
                                 const std::string& convert, const std::string& extension,
                                 const std::string& environment = "") {
  return OfficeConvertEach(folder, {name}, convert, extension, environment).front();
}
