// The weekly check for a newer version: one background pass per start that
// asks the update server for the date of the newest published version and
// stores it in the organisation record. Every database step is handed to
// the GUI thread, which owns the data modules; the thread itself only makes
// the HTTP request. Every failure ends the pass silently.
#pragma once

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/Variants.h"

// The update server's address (scheme, host and optional port).
extern const char* const VersionServerAddress;
// A DINS stamp that is not yet personal to the installation.
extern const char* const SharedInstallStamp;

// "/ver/<id>.ver?v=<VER yyyymmdd>&d=<DINS yyyymmddhhnnsszzz>".
AnsiString VersionRequestPath(const AnsiString& programId, TDateTime ver, TDateTime dins);
// The check runs when UAUT is exactly "w" and today is later than DAUT plus
// six days; a NULL DAUT never runs it.
bool VersionCheckDue(const Variant& uaut, const Variant& daut, TDateTime today);
// The stamp to send: the shared stamp gets the current time of day, any
// other stays.
TDateTime PersonalInstallStamp(TDateTime dins, TDateTime now);
// The newest version's date from a reply whose first line names program
// (case ignored) and whose second is "dd.mm.yyyy"; false otherwise.
bool ParseVersionReply(const AnsiString& body, const AnsiString& program, TDateTime& newest);

class TVerCheckThread : public TThread {
  RUNTIME_CLASS(TVerCheckThread, TThread)
 public:
  explicit TVerCheckThread(const AnsiString& serverAddress = VersionServerAddress);
  // Stops the pass: a database step not yet handed over is skipped, and a
  // running request is abandoned.
  ~TVerCheckThread() override;

 protected:
  void Execute() override;

 private:
  // Runs step on the GUI thread and waits; false when the pass is stopping
  // or the step raised.
  bool OnGuiThread(const std::function<void()>& step);
  void WriteStamp(const char* sql, const char* param, const Variant& value);
  bool HttpGet(const AnsiString& path, AnsiString& body);

  AnsiString FServer;
};
