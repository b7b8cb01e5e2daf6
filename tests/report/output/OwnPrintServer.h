// A print server of the test's own while the object lives: the print
// system's daemon started on a configuration in a temporary folder, with
// one printer whose device is a file, made by the generic PDF driver. The
// process's print system talks to it alone, so a document printed on that
// printer goes through the same queue, options and filters as on a user's
// machine and ends in a file the test reads.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/report/output/CommandOutput.h"
#include "tests/support/TimeFactor.h"

class OwnPrintServer {
 public:
  // The driver of the printer, installed with the print filters.
  static constexpr const char* kDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

  explicit OwnPrintServer(const std::string& printerName) : FPrinterName(printerName) {
    const char* saved = std::getenv("CUPS_SERVER");
    FHadServer = saved != nullptr;
    FSavedServer = saved ? saved : "";
    if (!FRoot.isValid() || !QFile::exists(kDriver))
      return;
    // The print filters run as another user: they read the driver in the
    // folder and write the printer's file.
    QFile::setPermissions(FRoot.path(), QFile::Permissions(0x7755));
    const QDir root(FRoot.path());
    for (const char* folder : {"spool", "tmp", "state", "cache", "log", "out"})
      root.mkdir(folder);
    QFile::setPermissions(root.filePath("out"), QFile::Permissions(0x7777));
    const std::string path = FRoot.path().toStdString();
    FSocket = path + "/print.sock";
    FOutput = path + "/out/printed.pdf";
    Write("files.conf", "FileDevice Yes\nServerRoot " + path + "\nRequestRoot " + path +
                            "/spool\nTempDir " + path + "/tmp\nStateDir " + path +
                            "/state\nCacheDir " + path + "/cache\nAccessLog " + path +
                            "/log/access_log\nErrorLog " + path + "/log/error_log\nPageLog " +
                            path + "/log/page_log\nSandboxing Relaxed\nSystemGroup root\n");
    Write("server.conf", "Listen " + FSocket +
                             "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                             "  </Limit>\n</Policy>\n");
    FDaemon.setProcessChannelMode(QProcess::MergedChannels);
    FDaemon.start("/usr/sbin/cupsd",
                  {"-f", "-c", root.filePath("server.conf"), "-s", root.filePath("files.conf")});
    if (!FDaemon.waitForStarted() ||
        !WaitFor([&] { return QFile::exists(QString::fromStdString(FSocket)); }))
      return;
    setenv("CUPS_SERVER", FSocket.c_str(), 1);
    cupsSetServer(nullptr);  // read the setting again
    const TCommandOutput added =
        RunCommand("/usr/sbin/lpadmin -p '" + printerName + "' -E -v 'file://" + FOutput +
                   "' -P '" + kDriver + "'");
    FReady = added.Status == 0;
    if (!FReady)
      ADD_FAILURE() << "the printer was not added: " << added.Text;
  }

  ~OwnPrintServer() {
    if (FHadServer)
      setenv("CUPS_SERVER", FSavedServer.c_str(), 1);
    else
      unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    if (FDaemon.state() != QProcess::NotRunning) {
      FDaemon.terminate();
      if (!FDaemon.waitForFinished(5000))
        FDaemon.kill();
      FDaemon.waitForFinished(5000);
    }
  }
  OwnPrintServer(const OwnPrintServer&) = delete;
  OwnPrintServer& operator=(const OwnPrintServer&) = delete;

  // The server runs and has its printer.
  bool Ready() const { return FReady; }
  const std::string& PrinterName() const { return FPrinterName; }

  // The file the printer wrote once the server has done that many jobs and
  // has none waiting (each job writes the file anew); empty when they were
  // not done within the ceiling.
  std::string Printed(int jobs) const {
    const bool done = WaitFor([&] {
      const std::string completed = RunCommand("lpstat -W completed -o").Text;
      return std::count(completed.begin(), completed.end(), '\n') == jobs &&
             RunCommand("lpstat -o").Text.empty();
    });
    return done ? FOutput : std::string();
  }

 private:
  template <typename Condition>
  static bool WaitFor(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + Stretched(std::chrono::seconds(20));
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  void Write(const char* name, const std::string& text) const {
    QFile file(QDir(FRoot.path()).filePath(name));
    if (file.open(QIODevice::WriteOnly))
      file.write(text.data(), qint64(text.size()));
  }

  QTemporaryDir FRoot{QDir::tempPath() + "/orvek-print-XXXXXX"};
  QProcess FDaemon;
  std::string FPrinterName;
  std::string FSocket;
  std::string FOutput;
  std::string FSavedServer;
  bool FHadServer = false;
  bool FReady = false;
};
