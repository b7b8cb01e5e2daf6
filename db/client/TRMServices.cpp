#include "db/client/TRMServices.h"

#include <algorithm>
#include <vector>

#include "db/client/TRMErrors.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"

namespace {

// The size of one answer of the service, and the most one query sends.
constexpr std::size_t kAnswerSize = 65000;
constexpr std::size_t kMostSent = 60000;

// A text item with a one-byte length (attachment parameters).
void AddShortText(AnsiString& buffer, char tag, const AnsiString& text) {
  buffer += tag;
  buffer += static_cast<char>(text.size());
  buffer += text;
}

// A text item with a two-byte length, low byte first (service requests).
void AddText(AnsiString& buffer, char tag, const AnsiString& text) {
  buffer += tag;
  buffer += static_cast<char>(text.size() & 0xFF);
  buffer += static_cast<char>((text.size() >> 8) & 0xFF);
  buffer += text;
}

void AddNumber(AnsiString& buffer, char tag, ISC_ULONG value) {
  buffer += tag;
  for (int i = 0; i < 4; ++i)
    buffer += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The parameters of an attachment: their version header, user, password
// and role (none when empty), and the flag that says its texts and file
// names are UTF-8 (the server would read them in its own locale, and refuse
// or misread Russian letters). The service manager's tags for them are the
// database attachment's; only the flag's differs.
AnsiString Credentials(AnsiString buffer, const AnsiString& user, const AnsiString& password,
                       const AnsiString& role, char utf8Flag) {
  AddShortText(buffer, isc_dpb_user_name, AnsiToUtf8(user));
  AddShortText(buffer, isc_dpb_password, AnsiToUtf8(password));
  if (!role.empty())
    AddShortText(buffer, isc_dpb_sql_role_name, AnsiToUtf8(role));
  AddShortText(buffer, utf8Flag, "");
  return buffer;
}

// The unsigned number of bytes little-endian bytes at item.
std::size_t LengthAt(const char* item, int bytes) {
  std::size_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(item[i]);
  return value;
}

// One answer of the service, item by item.
struct TAnswer {
  AnsiString Output;       // isc_info_svc_to_eof: the service's output
  bool Printed = false;    // isc_info_svc_line: a line of text
  std::size_t Wanted = 0;  // isc_info_svc_stdin: bytes the service waits for
  bool Pending = false;    // the answer did not hold all there is yet

  bool More() const { return !Output.empty() || Printed || Wanted > 0 || Pending; }
};

TAnswer ReadAnswer(const std::vector<char>& buffer) {
  TAnswer answer;
  const char* item = buffer.data();
  const char* end = item + buffer.size();
  while (item < end && *item != isc_info_end) {
    const char tag = *item++;
    switch (tag) {
      case isc_info_svc_to_eof:
      case isc_info_svc_line: {
        const std::size_t length = LengthAt(item, 2);
        item += 2;
        if (tag == isc_info_svc_to_eof)
          answer.Output.append(item, length);
        else
          answer.Printed = answer.Printed || length > 0;
        item += length;
        break;
      }
      case isc_info_svc_stdin:
        answer.Wanted = LengthAt(item, 4);
        item += 4;
        break;
      case isc_info_truncated:
      case isc_info_data_not_ready:
      case isc_info_svc_timeout:
        answer.Pending = true;
        break;
      default:
        return answer;
    }
  }
  return answer;
}

// What the next query sends for wanted bytes of input: the next piece of
// it, empty at its end.
AnsiString InputItem(TStream* input, std::size_t wanted) {
  AnsiString piece(std::min<std::size_t>(wanted, kMostSent), '\0');
  piece.resize(
      static_cast<std::size_t>(input->Read(piece.data(), static_cast<LongInt>(piece.size()))));
  AnsiString item;
  AddText(item, isc_info_svc_line, piece);
  return item;
}

}  // namespace

TTRMServices::TTRMServices(const AnsiString& libraryName, const AnsiString& server,
                           const AnsiString& user, const AnsiString& password,
                           const AnsiString& role)
    : FLibrary(GetClientLibrary(libraryName)),
      FServer(server),
      FUser(user),
      FPassword(password),
      FRole(role) {
  const AnsiString name = server + ":service_mgr";
  const AnsiString parameters = Credentials({isc_spb_version, isc_spb_current_version}, user,
                                            password, role, isc_spb_utf8_filename);
  if (FLibrary->isc_service_attach(
          StatusVector(), static_cast<unsigned short>(name.size()), name.data(), &FHandle,
          static_cast<unsigned short>(parameters.size()), parameters.data()) != 0)
    RaiseError();
}

TTRMServices::~TTRMServices() {
  if (FHandle)
    FLibrary->isc_service_detach(StatusVector(), &FHandle);
}

void TTRMServices::Backup(const AnsiString& database, TStream* target) {
  AnsiString request(1, isc_action_svc_backup);
  AddText(request, isc_spb_dbname, AnsiToUtf8(database));
  AddText(request, isc_spb_bkp_file, "stdout");
  Start(request);
  Run(AnsiString(1, isc_info_svc_to_eof), target, nullptr);
}

void TTRMServices::Restore(TStream* source, const AnsiString& database) {
  AnsiString request(1, isc_action_svc_restore);
  AddText(request, isc_spb_bkp_file, "stdin");
  AddText(request, isc_spb_dbname, AnsiToUtf8(database));
  AddNumber(request, isc_spb_options, isc_spb_res_replace);
  source->SetPosition(0);
  Start(request);
  Run(AnsiString{isc_info_svc_stdin, isc_info_svc_line}, nullptr, source);
}

void TTRMServices::Shutdown(const AnsiString& database) {
  AnsiString request(1, isc_action_svc_properties);
  AddText(request, isc_spb_dbname, AnsiToUtf8(database));
  request += static_cast<char>(isc_spb_prp_shutdown_mode);
  request += static_cast<char>(isc_spb_prp_sm_full);
  // Waits no second for the other attachments: any one of them fails it.
  AddNumber(request, isc_spb_prp_attachments_shutdown, 0);
  Start(request);
  Run(AnsiString(1, isc_info_svc_line), nullptr, nullptr);
}

AnsiString TTRMServices::HeaderStatistics(const AnsiString& database) {
  AnsiString request(1, isc_action_svc_db_stats);
  AddText(request, isc_spb_dbname, AnsiToUtf8(database));
  AddNumber(request, isc_spb_options, isc_spb_sts_hdr_pages);
  Start(request);
  TStringStream output;
  Run(AnsiString(1, isc_info_svc_to_eof), &output, nullptr);
  return output.DataString();
}

void TTRMServices::Drop(const AnsiString& database) {
  const AnsiString name = AnsiToUtf8(FServer + ":" + database);
  const AnsiString parameters =
      Credentials(AnsiString(1, isc_dpb_version1), FUser, FPassword, FRole, isc_dpb_utf8_filename);
  isc_db_handle handle = 0;
  if (FLibrary->isc_attach_database(StatusVector(), static_cast<short>(name.size()), name.data(),
                                    &handle, static_cast<short>(parameters.size()),
                                    parameters.data()) != 0)
    RaiseError();
  if (FLibrary->isc_drop_database(StatusVector(), &handle) != 0) {
    // The error to raise is the drop's; detaching must not replace it.
    std::vector<ISC_STATUS> failure(StatusVector(), StatusVector() + StatusVectorLength);
    FLibrary->isc_detach_database(StatusVector(), &handle);
    std::copy(failure.begin(), failure.end(), StatusVector());
    RaiseError();
  }
}

void TTRMServices::Start(const AnsiString& request) {
  if (FLibrary->isc_service_start(StatusVector(), &FHandle, nullptr,
                                  static_cast<unsigned short>(request.size()), request.data()) != 0)
    RaiseError();
}

void TTRMServices::Run(const AnsiString& items, TStream* output, TStream* input) {
  std::vector<char> buffer(kAnswerSize);
  AnsiString send;
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), static_cast<char>(isc_info_end));
    if (FLibrary->isc_service_query(StatusVector(), &FHandle, nullptr,
                                    static_cast<unsigned short>(send.size()), send.data(),
                                    static_cast<unsigned short>(items.size()), items.data(),
                                    static_cast<unsigned short>(buffer.size()), buffer.data()) != 0)
      RaiseError();
    const TAnswer answer = ReadAnswer(buffer);
    if (output)
      output->WriteBuffer(answer.Output.data(), static_cast<LongInt>(answer.Output.size()));
    send = input && answer.Wanted > 0 ? InputItem(input, answer.Wanted) : AnsiString();
    if (!answer.More())
      return;
  }
}

// A failed service call is always raised: were it passed over, a backup cut
// short would look made.
void TTRMServices::RaiseError() {
  RaiseStatusError(FLibrary, nullptr);
  RaiseClientErrorFmt("The database server's service failed");
}
