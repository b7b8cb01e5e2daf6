/*
 * Runs one version check on a background thread. Execute reads the organisation record, settles
 * the installation stamp, asks VersionCheckDue whether to go on, fetches the reply with HttpGet
 * and stores its date. SQL steps pass through OnGuiThread, which blocks until the GUI thread has
 * run them. DAUT moves forward only once a reply has been parsed, so a failed pass leaves the
 * check due. The thread is created suspended and does nothing until started.
 */
#include "app/VerCheck.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cmath>

#include "app/Dm.h"
#include "app/QZDm.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"

const char* const VersionServerAddress = "http://orvek.ru";
// Compared as text with a formatted DINS, so it must keep the layout of StampFormat.
const char* const SharedInstallStamp = "20150512235932044";

namespace {

// Minutes are "nn" because "mm" means the month.
constexpr const char* StampFormat = "yyyymmddhhnnsszzz";
// How long a request may take before the pass gives up.
constexpr int RequestTimeoutMs = 30000;
// How often a waiting request looks whether the pass is stopping.
constexpr int StopPollMs = 100;

// The private settings of the reply's date: the process-wide ones belong to
// the GUI thread.
TFormatSettings ReplyDateSettings() {
  TFormatSettings settings = TFormatSettings::Create();
  settings.DateSeparator = '.';
  settings.ShortDateFormat = "dd.mm.yyyy";
  return settings;
}

}  // namespace

AnsiString VersionRequestPath(const AnsiString& programId, TDateTime ver, TDateTime dins) {
  return "/ver/" + programId + ".ver?v=" + FormatDateTime("yyyymmdd", ver) +
         "&d=" + FormatDateTime(StampFormat, dins);
}

bool VersionCheckDue(const Variant& uaut, const Variant& daut, TDateTime today) {
  if (VarIsNull(uaut) || VarToStr(uaut) != "w" || VarIsNull(daut) || VarIsEmpty(daut))
    return false;
  // Flooring drops the time of day. With DAUT on 1 March the sum is 7 March, so the check first
  // runs on 8 March.
  return std::floor(today) > std::floor(VarToDateTime(daut)) + 6;
}

TDateTime PersonalInstallStamp(TDateTime dins, TDateTime now) {
  if (FormatDateTime(StampFormat, dins) != SharedInstallStamp)
    return dins;
  // The whole part of a TDateTime is the day and the fraction the time: 42136.98 with a now of
  // 45000.25 gives 42136.25.
  return std::floor(dins) + (now - std::floor(now));
}

bool ParseVersionReply(const AnsiString& body, const AnsiString& program, TDateTime& newest) {
  AnsiString lines[2];
  std::size_t start = 0;
  for (AnsiString& line : lines) {
    // A body without a line break leaves start one past its end, so the second line stays empty
    // and the date fails to parse.
    if (start > body.size())
      break;
    std::size_t end = body.find('\n', start);
    if (end == AnsiString::npos)
      end = body.size();
    line = body.substr(start, end - start);
    // Accepts replies with CRLF line ends as well.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    start = end + 1;
  }
  if (AnsiLowerCase(lines[0]) != AnsiLowerCase(program))
    return false;
  return TryStrToDate(lines[1], newest, ReplyDateSettings());
}

TVerCheckThread::TVerCheckThread(const AnsiString& serverAddress)
    : TThread(true), FServer(serverAddress) {}

TVerCheckThread::~TVerCheckThread() {
  Terminate();
  // A thread that was never started would never finish, so it is not waited for.
  if (!Suspended())
    WaitFor();
}

// The GUI thread checks Terminated again when it comes to the step: the
// main window stops the pass before it frees the data modules.
bool TVerCheckThread::OnGuiThread(const std::function<void()>& step) {
  if (Terminated())
    return false;
  bool done = false;
  try {
    Synchronize([&] {
      if (Terminated())
        return;
      step();
      // Set only after the step returns, so a step skipped on the GUI thread is reported as false.
      done = true;
    });
  } catch (...) {
    return false;
  }
  return done;
}

void TVerCheckThread::WriteStamp(const char* sql, const char* param, const Variant& value) {
  TpTRMQuery* statement = QZDm->sql;
  // The statement object is shared, so it is closed before its SQL is replaced and again after
  // use.
  statement->Close();
  statement->SQL()->SetText(sql);
  statement->ParamByName(param)->SetAsVariant(value);
  statement->ExecQuery();
  statement->Close();
}

void TVerCheckThread::Execute() {
  try {
    Variant ver, dins, uaut, daut;
    const bool read = OnGuiThread([&] {
      TpTRMDataSet* q = QZDm->q;
      q->Close();
      q->SelectSQL()->SetText("select VER, DINS, UAUT, DAUT, UVER from s_offic");
      TryFinally(
          [&] {
            q->Open();
            ver = q->FieldByName("VER")->Value();
            dins = q->FieldByName("DINS")->Value();
            uaut = q->FieldByName("UAUT")->Value();
            daut = q->FieldByName("DAUT")->Value();
          },
          [&] { q->Close(); });
    });
    if (!read)
      return;
    // This comes before the due test, so a missing DINS is filled in even when no check follows.
    // The write's result is ignored and the pass goes on with the local value.
    if (VarIsNull(dins)) {
      dins = VarFromDateTime(Now());
      OnGuiThread([&] { WriteStamp("update s_offic set DINS = :DINS", "DINS", dins); });
    }
    if (!VersionCheckDue(uaut, daut, Date()))
      return;
    const TDateTime personal = PersonalInstallStamp(VarToDateTime(dins), Now());
    // The new stamp is used only if it was stored; otherwise the request carries the one still in
    // the database.
    if (personal != VarToDateTime(dins) && OnGuiThread([&] {
          WriteStamp("update s_offic set DINS = :DINS", "DINS", VarFromDateTime(personal));
        }))
      dins = VarFromDateTime(personal);

    AnsiString body;
    if (!HttpGet(VersionRequestPath(QZDm->ProgramId, VarToDateTime(ver), VarToDateTime(dins)),
                 body))
      return;
    OnGuiThread([&] {
      TDateTime newest = 0;
      if (!ParseVersionReply(body, Dm->qS_OFFIC->FieldByName("PROGR")->AsString(), newest))
        return;
      TpTRMQuery* statement = QZDm->sql;
      statement->Close();
      statement->SQL()->SetText("update s_offic set DAUT = :DAUT, UVER = :UVER");
      statement->ParamByName("DAUT")->SetAsVariant(VarFromDateTime(Date()));
      statement->ParamByName("UVER")->SetAsVariant(VarFromDateTime(newest));
      statement->ExecQuery();
      statement->Close();
    });
  } catch (...) {
    // The user sees nothing of the check; the next start tries again.
  }
}

// The thread's own event loop runs the request; it ends on the reply, on
// the time-out, or when the pass is stopping.
bool TVerCheckThread::HttpGet(const AnsiString& path, AnsiString& body) {
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(QString::fromLatin1((FServer + path).c_str())));
  request.setTransferTimeout(RequestTimeoutMs);
  // Declared after the manager, so the reply is destroyed first, while its manager still exists.
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (Terminated())
      loop.quit();
  });
  poll.start(StopPollMs);
  // Had the reply finished already, its signal would have come before the loop ran and nothing but
  // a stop would end the wait.
  if (!reply->isFinished())
    loop.exec();
  // Only the stop poll ends the loop with the reply unfinished; a time-out finishes it with an
  // error, which the next test catches.
  if (!reply->isFinished()) {
    reply->abort();
    return false;
  }
  if (reply->error() != QNetworkReply::NoError)
    return false;
  const QByteArray data = reply->readAll();
  body.assign(data.constData(), static_cast<std::size_t>(data.size()));
  return true;
}
