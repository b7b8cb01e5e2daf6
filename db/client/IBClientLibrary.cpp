#include "db/client/IBClientLibrary.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"

ISC_STATUS* StatusVector() {
  thread_local std::array<ISC_STATUS, StatusVectorLength> vector{};
  return vector.data();
}

namespace {

// A handle of 32 or less stands for a library that is not loaded.
constexpr HMODULE NotLoaded = 32;

class TIBClientLibrary : public TInterfacedObject, public IIBClientLibrary {
  RUNTIME_CLASS(TIBClientLibrary, TInterfacedObject)
 public:
  explicit TIBClientLibrary(const AnsiString& name);
  ~TIBClientLibrary() override;

  AnsiString LibraryName() const override { return FLibraryName; }
  Integer ClientMajorVersion() const override { return FClientMajorVersion; }
  Integer ClientMinorVersion() const override { return FClientMinorVersion; }
  bool InClientCall() const override { return FInClientCall; }
  void UnloadClientLibrary() override;

  ISC_STATUS isc_attach_database(ISC_STATUS* status, short nameLength, const ISC_SCHAR* name,
                                 isc_db_handle* db, short dpbLength, const ISC_SCHAR* dpb) override;
  ISC_STATUS isc_array_get_slice(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                 ISC_QUAD* arrayId, const ISC_ARRAY_DESC* desc, void* slice,
                                 ISC_LONG* sliceLength) override;
  ISC_STATUS isc_array_lookup_bounds(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                     const ISC_SCHAR* relation, const ISC_SCHAR* field,
                                     ISC_ARRAY_DESC* desc) override;
  ISC_STATUS isc_array_put_slice(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                 ISC_QUAD* arrayId, const ISC_ARRAY_DESC* desc, void* slice,
                                 ISC_LONG* sliceLength) override;
  ISC_STATUS isc_blob_info(ISC_STATUS* status, isc_blob_handle* blob, short itemsLength,
                           const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer) override;
  ISC_STATUS isc_cancel_events(ISC_STATUS* status, isc_db_handle* db, ISC_LONG* eventId) override;
  ISC_STATUS isc_que_events(ISC_STATUS* status, isc_db_handle* db, ISC_LONG* eventId, short length,
                            const ISC_UCHAR* eventBuffer, ISC_EVENT_CALLBACK callback,
                            void* argument) override;
  ISC_STATUS isc_wait_for_event(ISC_STATUS* status, isc_db_handle* db, short length,
                                const ISC_UCHAR* eventBuffer, ISC_UCHAR* resultBuffer) override;
  ISC_STATUS isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob) override;
  ISC_STATUS isc_create_blob2(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                              isc_blob_handle* blob, ISC_QUAD* blobId, short bpbLength,
                              const ISC_SCHAR* bpb) override;
  ISC_STATUS isc_commit_retaining(ISC_STATUS* status, isc_tr_handle* tr) override;
  ISC_STATUS isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* tr) override;
  ISC_STATUS isc_transaction_info(ISC_STATUS* status, isc_tr_handle* tr, short itemsLength,
                                  const ISC_SCHAR* items, short bufferLength,
                                  ISC_SCHAR* buffer) override;
  ISC_STATUS isc_database_info(ISC_STATUS* status, isc_db_handle* db, short itemsLength,
                               const ISC_SCHAR* items, short bufferLength,
                               ISC_SCHAR* buffer) override;
  void isc_decode_date(const ISC_QUAD* date, void* tm) override;
  void isc_decode_sql_date(const ISC_DATE* date, void* tm) override;
  void isc_decode_sql_time(const ISC_TIME* time, void* tm) override;
  void isc_decode_timestamp(const ISC_TIMESTAMP* timestamp, void* tm) override;
  ISC_STATUS isc_detach_database(ISC_STATUS* status, isc_db_handle* db) override;
  ISC_STATUS isc_drop_database(ISC_STATUS* status, isc_db_handle* db) override;
  ISC_STATUS isc_dsql_alloc_statement2(ISC_STATUS* status, isc_db_handle* db,
                                       isc_stmt_handle* stmt) override;
  ISC_STATUS isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* stmt, unsigned short dialect,
                               XSQLDA* sqlda) override;
  ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* stmt,
                                    unsigned short dialect, XSQLDA* sqlda) override;
  ISC_STATUS isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                              unsigned short dialect, const XSQLDA* sqlda) override;
  ISC_STATUS isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                               unsigned short dialect, const XSQLDA* inSqlda,
                               const XSQLDA* outSqlda) override;
  ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                        unsigned short length, const ISC_SCHAR* statement,
                                        unsigned short dialect, const XSQLDA* sqlda) override;
  ISC_STATUS isc_dsql_exec_immed2(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                  unsigned short length, const ISC_SCHAR* statement,
                                  unsigned short dialect, const XSQLDA* inSqlda,
                                  const XSQLDA* outSqlda) override;
  ISC_STATUS isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* stmt, unsigned short dialect,
                            const XSQLDA* sqlda) override;
  ISC_STATUS isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* stmt,
                                     unsigned short option) override;
  ISC_STATUS isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                              unsigned short length, const ISC_SCHAR* statement,
                              unsigned short dialect, XSQLDA* sqlda) override;
  ISC_STATUS isc_dsql_set_cursor_name(ISC_STATUS* status, isc_stmt_handle* stmt,
                                      const ISC_SCHAR* cursorName, unsigned short type) override;
  ISC_STATUS isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* stmt, short itemsLength,
                               const ISC_SCHAR* items, short bufferLength,
                               ISC_SCHAR* buffer) override;
  void isc_encode_date(const void* tm, ISC_QUAD* date) override;
  void isc_encode_sql_date(const void* tm, ISC_DATE* date) override;
  void isc_encode_sql_time(const void* tm, ISC_TIME* time) override;
  void isc_encode_timestamp(const void* tm, ISC_TIMESTAMP* timestamp) override;
  ISC_LONG isc_event_block(ISC_UCHAR** eventBuffer, ISC_UCHAR** resultBuffer, ISC_USHORT count,
                           const char* const* names) override;
  void isc_event_counts(ISC_ULONG* counts, short length, ISC_UCHAR* eventBuffer,
                        const ISC_UCHAR* resultBuffer) override;
  ISC_LONG isc_free(ISC_SCHAR* buffer) override;
  ISC_STATUS isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob,
                             unsigned short* actualLength, unsigned short bufferLength,
                             ISC_SCHAR* buffer) override;
  ISC_STATUS isc_put_segment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short length,
                             const ISC_SCHAR* buffer) override;
  ISC_LONG isc_interprete(ISC_SCHAR* buffer, ISC_STATUS** status) override;
  ISC_STATUS isc_open_blob2(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                            isc_blob_handle* blob, ISC_QUAD* blobId, ISC_USHORT bpbLength,
                            const ISC_UCHAR* bpb) override;
  ISC_STATUS isc_prepare_transaction2(ISC_STATUS* status, isc_tr_handle* tr, ISC_USHORT length,
                                      const ISC_UCHAR* message) override;
  ISC_STATUS isc_rollback_retaining(ISC_STATUS* status, isc_tr_handle* tr) override;
  ISC_STATUS isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* tr) override;
  ISC_STATUS isc_start_multiple(ISC_STATUS* status, isc_tr_handle* tr, short count,
                                void* teb) override;
  ISC_LONG isc_sqlcode(const ISC_STATUS* status) override;
  void isc_sql_interprete(short sqlcode, ISC_SCHAR* buffer, short bufferLength) override;
  ISC_LONG isc_vax_integer(const ISC_SCHAR* buffer, short length) override;
  ISC_STATUS isc_prepare_transaction(ISC_STATUS* status, isc_tr_handle* tr) override;
  int BLOB_put(ISC_SCHAR c, FB_BLOB_STREAM stream) override;
  int BLOB_get(FB_BLOB_STREAM stream) override;
  ISC_STATUS isc_dsql_batch_execute_immed(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                          unsigned short dialect, ISC_ULONG count,
                                          char** statements, ISC_ULONG* rowsAffected) override;
  ISC_STATUS isc_dsql_batch_execute(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                    unsigned short dialect, XSQLDA* inSqlda,
                                    unsigned short rowCount, XSQLVAR* batchVars,
                                    ISC_ULONG* rowsAffected) override;
  ISC_STATUS fb_cancel_operation(ISC_STATUS* status, isc_db_handle* db, ISC_USHORT option) override;
  ISC_STATUS isc_service_attach(ISC_STATUS* status, unsigned short nameLength,
                                const ISC_SCHAR* name, isc_svc_handle* service,
                                unsigned short spbLength, const ISC_SCHAR* spb) override;
  ISC_STATUS isc_service_detach(ISC_STATUS* status, isc_svc_handle* service) override;
  ISC_STATUS isc_service_query(ISC_STATUS* status, isc_svc_handle* service,
                               isc_resv_handle* reserved, unsigned short sendLength,
                               const ISC_SCHAR* send, unsigned short requestLength,
                               const ISC_SCHAR* request, unsigned short bufferLength,
                               ISC_SCHAR* buffer) override;
  ISC_STATUS isc_service_start(ISC_STATUS* status, isc_svc_handle* service,
                               isc_resv_handle* reserved, unsigned short spbLength,
                               const ISC_SCHAR* spb) override;
  void isc_get_client_version(ISC_SCHAR* buffer) override;
  int isc_get_client_major_version() override;
  int isc_get_client_minor_version() override;
  ISC_INT64 isc_portable_integer(const ISC_UCHAR* buffer, short length) override;

 private:
  void LoadClientLibrary();
  template <typename F>
  void Bind(F& address, const char* name);
  template <typename F>
  void Probe(F& address, const char* name);

  // Calls the entry point. A guarded call checks the address first; a
  // flagged call keeps InClientCall set while it is inside the client.
  template <bool Guarded, bool Flagged, typename F, typename... Args>
  auto Invoke(F address, const char* name, Args... args) {
    if (Guarded && !address)
      throw Exception(Format("Can't find procedure %s in %s", {name, FLibraryName}));
    if (!Flagged)
      return address(args...);
    struct InCall {
      volatile bool& flag;
      explicit InCall(volatile bool& f) : flag(f) { flag = true; }
      ~InCall() { flag = false; }
    } inCall(FInClientCall);
    return address(args...);
  }

  AnsiString FLibraryName;
  HMODULE FHandle = NotLoaded;
  Integer FClientMajorVersion = 0;
  Integer FClientMinorVersion = 0;
  volatile bool FInClientCall = false;

  using T_isc_attach_database = ISC_STATUS (*)(ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*,
                                               short, const ISC_SCHAR*);
  T_isc_attach_database F_isc_attach_database = nullptr;
  using T_isc_array_get_slice = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                               ISC_QUAD*, const ISC_ARRAY_DESC*, void*, ISC_LONG*);
  T_isc_array_get_slice F_isc_array_get_slice = nullptr;
  using T_isc_array_lookup_bounds = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                                   const ISC_SCHAR*, const ISC_SCHAR*,
                                                   ISC_ARRAY_DESC*);
  T_isc_array_lookup_bounds F_isc_array_lookup_bounds = nullptr;
  using T_isc_array_put_slice = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                               ISC_QUAD*, const ISC_ARRAY_DESC*, void*, ISC_LONG*);
  T_isc_array_put_slice F_isc_array_put_slice = nullptr;
  using T_isc_blob_info = ISC_STATUS (*)(ISC_STATUS*, isc_blob_handle*, short, const ISC_SCHAR*,
                                         short, ISC_SCHAR*);
  T_isc_blob_info F_isc_blob_info = nullptr;
  using T_isc_cancel_events = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, ISC_LONG*);
  T_isc_cancel_events F_isc_cancel_events = nullptr;
  using T_isc_que_events = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, ISC_LONG*, short,
                                          const ISC_UCHAR*, ISC_EVENT_CALLBACK, void*);
  T_isc_que_events F_isc_que_events = nullptr;
  using T_isc_wait_for_event = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, short, const ISC_UCHAR*,
                                              ISC_UCHAR*);
  T_isc_wait_for_event F_isc_wait_for_event = nullptr;
  using T_isc_close_blob = ISC_STATUS (*)(ISC_STATUS*, isc_blob_handle*);
  T_isc_close_blob F_isc_close_blob = nullptr;
  using T_isc_create_blob2 = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                            isc_blob_handle*, ISC_QUAD*, short, const ISC_SCHAR*);
  T_isc_create_blob2 F_isc_create_blob2 = nullptr;
  using T_isc_commit_retaining = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*);
  T_isc_commit_retaining F_isc_commit_retaining = nullptr;
  using T_isc_commit_transaction = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*);
  T_isc_commit_transaction F_isc_commit_transaction = nullptr;
  using T_isc_transaction_info = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*, short,
                                                const ISC_SCHAR*, short, ISC_SCHAR*);
  T_isc_transaction_info F_isc_transaction_info = nullptr;
  using T_isc_database_info = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, short, const ISC_SCHAR*,
                                             short, ISC_SCHAR*);
  T_isc_database_info F_isc_database_info = nullptr;
  using T_isc_decode_date = void (*)(const ISC_QUAD*, void*);
  T_isc_decode_date F_isc_decode_date = nullptr;
  using T_isc_decode_sql_date = void (*)(const ISC_DATE*, void*);
  T_isc_decode_sql_date F_isc_decode_sql_date = nullptr;
  using T_isc_decode_sql_time = void (*)(const ISC_TIME*, void*);
  T_isc_decode_sql_time F_isc_decode_sql_time = nullptr;
  using T_isc_decode_timestamp = void (*)(const ISC_TIMESTAMP*, void*);
  T_isc_decode_timestamp F_isc_decode_timestamp = nullptr;
  using T_isc_detach_database = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*);
  T_isc_detach_database F_isc_detach_database = nullptr;
  using T_isc_drop_database = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*);
  T_isc_drop_database F_isc_drop_database = nullptr;
  using T_isc_dsql_alloc_statement2 = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_stmt_handle*);
  T_isc_dsql_alloc_statement2 F_isc_dsql_alloc_statement2 = nullptr;
  using T_isc_dsql_describe = ISC_STATUS (*)(ISC_STATUS*, isc_stmt_handle*, unsigned short,
                                             XSQLDA*);
  T_isc_dsql_describe F_isc_dsql_describe = nullptr;
  using T_isc_dsql_describe_bind = ISC_STATUS (*)(ISC_STATUS*, isc_stmt_handle*, unsigned short,
                                                  XSQLDA*);
  T_isc_dsql_describe_bind F_isc_dsql_describe_bind = nullptr;
  using T_isc_dsql_execute = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*,
                                            unsigned short, const XSQLDA*);
  T_isc_dsql_execute F_isc_dsql_execute = nullptr;
  using T_isc_dsql_execute2 = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*,
                                             unsigned short, const XSQLDA*, const XSQLDA*);
  T_isc_dsql_execute2 F_isc_dsql_execute2 = nullptr;
  using T_isc_dsql_execute_immediate = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                                      unsigned short, const ISC_SCHAR*,
                                                      unsigned short, const XSQLDA*);
  T_isc_dsql_execute_immediate F_isc_dsql_execute_immediate = nullptr;
  using T_isc_dsql_exec_immed2 = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                                unsigned short, const ISC_SCHAR*, unsigned short,
                                                const XSQLDA*, const XSQLDA*);
  T_isc_dsql_exec_immed2 F_isc_dsql_exec_immed2 = nullptr;
  using T_isc_dsql_fetch = ISC_STATUS (*)(ISC_STATUS*, isc_stmt_handle*, unsigned short,
                                          const XSQLDA*);
  T_isc_dsql_fetch F_isc_dsql_fetch = nullptr;
  using T_isc_dsql_free_statement = ISC_STATUS (*)(ISC_STATUS*, isc_stmt_handle*, unsigned short);
  T_isc_dsql_free_statement F_isc_dsql_free_statement = nullptr;
  using T_isc_dsql_prepare = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*,
                                            unsigned short, const ISC_SCHAR*, unsigned short,
                                            XSQLDA*);
  T_isc_dsql_prepare F_isc_dsql_prepare = nullptr;
  using T_isc_dsql_set_cursor_name = ISC_STATUS (*)(ISC_STATUS*, isc_stmt_handle*, const ISC_SCHAR*,
                                                    unsigned short);
  T_isc_dsql_set_cursor_name F_isc_dsql_set_cursor_name = nullptr;
  using T_isc_dsql_sql_info = ISC_STATUS (*)(ISC_STATUS*, isc_stmt_handle*, short, const ISC_SCHAR*,
                                             short, ISC_SCHAR*);
  T_isc_dsql_sql_info F_isc_dsql_sql_info = nullptr;
  using T_isc_encode_date = void (*)(const void*, ISC_QUAD*);
  T_isc_encode_date F_isc_encode_date = nullptr;
  using T_isc_encode_sql_date = void (*)(const void*, ISC_DATE*);
  T_isc_encode_sql_date F_isc_encode_sql_date = nullptr;
  using T_isc_encode_sql_time = void (*)(const void*, ISC_TIME*);
  T_isc_encode_sql_time F_isc_encode_sql_time = nullptr;
  using T_isc_encode_timestamp = void (*)(const void*, ISC_TIMESTAMP*);
  T_isc_encode_timestamp F_isc_encode_timestamp = nullptr;
  using T_isc_event_block = ISC_LONG (*)(ISC_UCHAR**, ISC_UCHAR**, ISC_USHORT, ...);
  T_isc_event_block F_isc_event_block = nullptr;
  using T_isc_event_counts = void (*)(ISC_ULONG*, short, ISC_UCHAR*, const ISC_UCHAR*);
  T_isc_event_counts F_isc_event_counts = nullptr;
  using T_isc_free = ISC_LONG (*)(ISC_SCHAR*);
  T_isc_free F_isc_free = nullptr;
  using T_isc_get_segment = ISC_STATUS (*)(ISC_STATUS*, isc_blob_handle*, unsigned short*,
                                           unsigned short, ISC_SCHAR*);
  T_isc_get_segment F_isc_get_segment = nullptr;
  using T_isc_put_segment = ISC_STATUS (*)(ISC_STATUS*, isc_blob_handle*, unsigned short,
                                           const ISC_SCHAR*);
  T_isc_put_segment F_isc_put_segment = nullptr;
  using T_isc_interprete = ISC_LONG (*)(ISC_SCHAR*, ISC_STATUS**);
  T_isc_interprete F_isc_interprete = nullptr;
  using T_isc_open_blob2 = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                          isc_blob_handle*, ISC_QUAD*, ISC_USHORT,
                                          const ISC_UCHAR*);
  T_isc_open_blob2 F_isc_open_blob2 = nullptr;
  using T_isc_prepare_transaction2 = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*, ISC_USHORT,
                                                    const ISC_UCHAR*);
  T_isc_prepare_transaction2 F_isc_prepare_transaction2 = nullptr;
  using T_isc_rollback_retaining = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*);
  T_isc_rollback_retaining F_isc_rollback_retaining = nullptr;
  using T_isc_rollback_transaction = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*);
  T_isc_rollback_transaction F_isc_rollback_transaction = nullptr;
  using T_isc_start_multiple = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*, short, void*);
  T_isc_start_multiple F_isc_start_multiple = nullptr;
  using T_isc_sqlcode = ISC_LONG (*)(const ISC_STATUS*);
  T_isc_sqlcode F_isc_sqlcode = nullptr;
  using T_isc_sql_interprete = void (*)(short, ISC_SCHAR*, short);
  T_isc_sql_interprete F_isc_sql_interprete = nullptr;
  using T_isc_vax_integer = ISC_LONG (*)(const ISC_SCHAR*, short);
  T_isc_vax_integer F_isc_vax_integer = nullptr;
  using T_isc_prepare_transaction = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*);
  T_isc_prepare_transaction F_isc_prepare_transaction = nullptr;
  using T_BLOB_put = int (*)(ISC_SCHAR, FB_BLOB_STREAM);
  T_BLOB_put F_BLOB_put = nullptr;
  using T_BLOB_get = int (*)(FB_BLOB_STREAM);
  T_BLOB_get F_BLOB_get = nullptr;
  using T_isc_dsql_batch_execute_immed = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                                        unsigned short, ISC_ULONG, char**,
                                                        ISC_ULONG*);
  T_isc_dsql_batch_execute_immed F_isc_dsql_batch_execute_immed = nullptr;
  using T_isc_dsql_batch_execute = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*,
                                                  unsigned short, XSQLDA*, unsigned short, XSQLVAR*,
                                                  ISC_ULONG*);
  T_isc_dsql_batch_execute F_isc_dsql_batch_execute = nullptr;
  using T_fb_cancel_operation = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, ISC_USHORT);
  T_fb_cancel_operation F_fb_cancel_operation = nullptr;
  using T_isc_service_attach = ISC_STATUS (*)(ISC_STATUS*, unsigned short, const ISC_SCHAR*,
                                              isc_svc_handle*, unsigned short, const ISC_SCHAR*);
  T_isc_service_attach F_isc_service_attach = nullptr;
  using T_isc_service_detach = ISC_STATUS (*)(ISC_STATUS*, isc_svc_handle*);
  T_isc_service_detach F_isc_service_detach = nullptr;
  using T_isc_service_query = ISC_STATUS (*)(ISC_STATUS*, isc_svc_handle*, isc_resv_handle*,
                                             unsigned short, const ISC_SCHAR*, unsigned short,
                                             const ISC_SCHAR*, unsigned short, ISC_SCHAR*);
  T_isc_service_query F_isc_service_query = nullptr;
  using T_isc_service_start = ISC_STATUS (*)(ISC_STATUS*, isc_svc_handle*, isc_resv_handle*,
                                             unsigned short, const ISC_SCHAR*);
  T_isc_service_start F_isc_service_start = nullptr;
  using T_isc_get_client_version = void (*)(ISC_SCHAR*);
  T_isc_get_client_version F_isc_get_client_version = nullptr;
  using T_isc_get_client_major_version = int (*)();
  T_isc_get_client_major_version F_isc_get_client_major_version = nullptr;
  using T_isc_get_client_minor_version = int (*)();
  T_isc_get_client_minor_version F_isc_get_client_minor_version = nullptr;
  using T_isc_portable_integer = ISC_INT64 (*)(const ISC_UCHAR*, short);
  T_isc_portable_integer F_isc_portable_integer = nullptr;
};

TIBClientLibrary::TIBClientLibrary(const AnsiString& name) : FLibraryName(name) {
  try {
    LoadClientLibrary();
  } catch (...) {
    UnloadClientLibrary();
    throw;
  }
}

TIBClientLibrary::~TIBClientLibrary() {
  UnloadClientLibrary();
}

template <typename F>
void TIBClientLibrary::Bind(F& address, const char* name) {
  address = reinterpret_cast<F>(GetProcAddress(FHandle, name));
  if (!address)
    RaiseLastDynLibError();
}

template <typename F>
void TIBClientLibrary::Probe(F& address, const char* name) {
  address = reinterpret_cast<F>(GetProcAddress(FHandle, name));
}

void TIBClientLibrary::LoadClientLibrary() {
  HMODULE handle = LoadLibrary(FLibraryName);
  FHandle = handle ? handle : NotLoaded;
  if (FHandle <= NotLoaded)
    throw Exception(Format("Can't load library %s ", {FLibraryName}));

  Bind(F_BLOB_get, "BLOB_get");
  Bind(F_BLOB_put, "BLOB_put");
  Bind(F_isc_sqlcode, "isc_sqlcode");
  Bind(F_isc_sql_interprete, "isc_sql_interprete");
  Bind(F_isc_interprete, "isc_interprete");
  Bind(F_isc_vax_integer, "isc_vax_integer");
  Bind(F_isc_blob_info, "isc_blob_info");
  Bind(F_isc_open_blob2, "isc_open_blob2");
  Bind(F_isc_close_blob, "isc_close_blob");
  Bind(F_isc_get_segment, "isc_get_segment");
  Bind(F_isc_put_segment, "isc_put_segment");
  Bind(F_isc_create_blob2, "isc_create_blob2");
  Bind(F_isc_decode_date, "isc_decode_date");
  Bind(F_isc_encode_date, "isc_encode_date");
  Bind(F_isc_dsql_free_statement, "isc_dsql_free_statement");
  Bind(F_isc_dsql_execute2, "isc_dsql_execute2");
  Bind(F_isc_dsql_execute, "isc_dsql_execute");
  Bind(F_isc_dsql_set_cursor_name, "isc_dsql_set_cursor_name");
  Bind(F_isc_dsql_fetch, "isc_dsql_fetch");
  Bind(F_isc_dsql_sql_info, "isc_dsql_sql_info");
  Bind(F_isc_dsql_alloc_statement2, "isc_dsql_alloc_statement2");
  Bind(F_isc_dsql_prepare, "isc_dsql_prepare");
  Bind(F_isc_dsql_describe_bind, "isc_dsql_describe_bind");
  Bind(F_isc_dsql_describe, "isc_dsql_describe");
  Bind(F_isc_dsql_execute_immediate, "isc_dsql_execute_immediate");
  Bind(F_isc_dsql_exec_immed2, "isc_dsql_exec_immed2");
  Bind(F_isc_drop_database, "isc_drop_database");
  Bind(F_isc_detach_database, "isc_detach_database");
  Bind(F_isc_attach_database, "isc_attach_database");
  Bind(F_isc_database_info, "isc_database_info");
  Bind(F_isc_start_multiple, "isc_start_multiple");
  Bind(F_isc_commit_transaction, "isc_commit_transaction");
  Bind(F_isc_commit_retaining, "isc_commit_retaining");
  Bind(F_isc_rollback_transaction, "isc_rollback_transaction");
  Bind(F_isc_cancel_events, "isc_cancel_events");
  Bind(F_isc_que_events, "isc_que_events");
  Bind(F_isc_event_counts, "isc_event_counts");
  Bind(F_isc_event_block, "isc_event_block");
  Bind(F_isc_free, "isc_free");
  Bind(F_isc_array_lookup_bounds, "isc_array_lookup_bounds");
  Bind(F_isc_array_get_slice, "isc_array_get_slice");
  Bind(F_isc_array_put_slice, "isc_array_put_slice");
  Bind(F_isc_wait_for_event, "isc_wait_for_event");
  Bind(F_isc_transaction_info, "isc_transaction_info");
  Bind(F_isc_prepare_transaction, "isc_prepare_transaction");
  Bind(F_isc_prepare_transaction2, "isc_prepare_transaction2");

  Probe(F_isc_rollback_retaining, "isc_rollback_retaining");
  if (F_isc_rollback_retaining) {
    FClientMajorVersion = 6;
    FClientMinorVersion = 0;
    Bind(F_isc_service_attach, "isc_service_attach");
    Bind(F_isc_service_detach, "isc_service_detach");
    Bind(F_isc_service_query, "isc_service_query");
    Bind(F_isc_service_start, "isc_service_start");
    Bind(F_isc_decode_sql_date, "isc_decode_sql_date");
    Bind(F_isc_decode_sql_time, "isc_decode_sql_time");
    Bind(F_isc_decode_timestamp, "isc_decode_timestamp");
    Bind(F_isc_encode_sql_date, "isc_encode_sql_date");
    Bind(F_isc_encode_sql_time, "isc_encode_sql_time");
    Bind(F_isc_encode_timestamp, "isc_encode_timestamp");
    Bind(F_isc_portable_integer, "isc_portable_integer");
  } else {
    FClientMajorVersion = 5;
    FClientMinorVersion = 0;
  }

  Probe(F_isc_get_client_version, "isc_get_client_version");
  if (F_isc_get_client_version) {
    Bind(F_isc_get_client_major_version, "isc_get_client_major_version");
    Bind(F_isc_get_client_minor_version, "isc_get_client_minor_version");
    FClientMajorVersion = F_isc_get_client_major_version();
    FClientMinorVersion = F_isc_get_client_minor_version();
    Probe(F_isc_dsql_batch_execute_immed, "isc_dsql_batch_execute_immed");
    Probe(F_isc_dsql_batch_execute, "isc_dsql_batch_execute");
    Probe(F_fb_cancel_operation, "fb_cancel_operation");
  } else {
    FClientMinorVersion = 0;
  }
  // The x87 precision control needs no setting here: on this platform long
  // double arithmetic always runs at extended precision.
}

void TIBClientLibrary::UnloadClientLibrary() {
  if (FHandle > NotLoaded) {
    FreeLibrary(FHandle);
    FHandle = NotLoaded;
  }
}

ISC_LONG TIBClientLibrary::isc_event_block(ISC_UCHAR** eventBuffer, ISC_UCHAR** resultBuffer,
                                           ISC_USHORT count, const char* const* names) {
  std::array<const char*, 15> slots{};
  for (ISC_USHORT i = 0; i < count && i < slots.size(); ++i)
    slots[i] = names[i];
  struct InCall {
    volatile bool& flag;
    explicit InCall(volatile bool& f) : flag(f) { flag = true; }
    ~InCall() { flag = false; }
  } inCall(FInClientCall);
  return F_isc_event_block(eventBuffer, resultBuffer, count, slots[0], slots[1], slots[2], slots[3],
                           slots[4], slots[5], slots[6], slots[7], slots[8], slots[9], slots[10],
                           slots[11], slots[12], slots[13], slots[14]);
}

ISC_STATUS TIBClientLibrary::isc_attach_database(ISC_STATUS* status, short nameLength,
                                                 const ISC_SCHAR* name, isc_db_handle* db,
                                                 short dpbLength, const ISC_SCHAR* dpb) {
  return Invoke<false, true>(F_isc_attach_database, "isc_attach_database", status, nameLength, name,
                             db, dpbLength, dpb);
}

ISC_STATUS TIBClientLibrary::isc_array_get_slice(ISC_STATUS* status, isc_db_handle* db,
                                                 isc_tr_handle* tr, ISC_QUAD* arrayId,
                                                 const ISC_ARRAY_DESC* desc, void* slice,
                                                 ISC_LONG* sliceLength) {
  return Invoke<true, false>(F_isc_array_get_slice, "isc_array_get_slice", status, db, tr, arrayId,
                             desc, slice, sliceLength);
}

ISC_STATUS TIBClientLibrary::isc_array_lookup_bounds(ISC_STATUS* status, isc_db_handle* db,
                                                     isc_tr_handle* tr, const ISC_SCHAR* relation,
                                                     const ISC_SCHAR* field, ISC_ARRAY_DESC* desc) {
  return Invoke<true, false>(F_isc_array_lookup_bounds, "isc_array_lookup_bounds", status, db, tr,
                             relation, field, desc);
}

ISC_STATUS TIBClientLibrary::isc_array_put_slice(ISC_STATUS* status, isc_db_handle* db,
                                                 isc_tr_handle* tr, ISC_QUAD* arrayId,
                                                 const ISC_ARRAY_DESC* desc, void* slice,
                                                 ISC_LONG* sliceLength) {
  return Invoke<true, false>(F_isc_array_put_slice, "isc_array_put_slice", status, db, tr, arrayId,
                             desc, slice, sliceLength);
}

ISC_STATUS TIBClientLibrary::isc_blob_info(ISC_STATUS* status, isc_blob_handle* blob,
                                           short itemsLength, const ISC_SCHAR* items,
                                           short bufferLength, ISC_SCHAR* buffer) {
  return Invoke<false, true>(F_isc_blob_info, "isc_blob_info", status, blob, itemsLength, items,
                             bufferLength, buffer);
}

ISC_STATUS TIBClientLibrary::isc_cancel_events(ISC_STATUS* status, isc_db_handle* db,
                                               ISC_LONG* eventId) {
  return Invoke<false, true>(F_isc_cancel_events, "isc_cancel_events", status, db, eventId);
}

ISC_STATUS TIBClientLibrary::isc_que_events(ISC_STATUS* status, isc_db_handle* db,
                                            ISC_LONG* eventId, short length,
                                            const ISC_UCHAR* eventBuffer,
                                            ISC_EVENT_CALLBACK callback, void* argument) {
  return Invoke<false, true>(F_isc_que_events, "isc_que_events", status, db, eventId, length,
                             eventBuffer, callback, argument);
}

ISC_STATUS TIBClientLibrary::isc_wait_for_event(ISC_STATUS* status, isc_db_handle* db, short length,
                                                const ISC_UCHAR* eventBuffer,
                                                ISC_UCHAR* resultBuffer) {
  return Invoke<false, true>(F_isc_wait_for_event, "isc_wait_for_event", status, db, length,
                             eventBuffer, resultBuffer);
}

ISC_STATUS TIBClientLibrary::isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob) {
  return Invoke<false, true>(F_isc_close_blob, "isc_close_blob", status, blob);
}

ISC_STATUS TIBClientLibrary::isc_create_blob2(ISC_STATUS* status, isc_db_handle* db,
                                              isc_tr_handle* tr, isc_blob_handle* blob,
                                              ISC_QUAD* blobId, short bpbLength,
                                              const ISC_SCHAR* bpb) {
  return Invoke<false, true>(F_isc_create_blob2, "isc_create_blob2", status, db, tr, blob, blobId,
                             bpbLength, bpb);
}

ISC_STATUS TIBClientLibrary::isc_commit_retaining(ISC_STATUS* status, isc_tr_handle* tr) {
  return Invoke<true, true>(F_isc_commit_retaining, "isc_commit_retaining", status, tr);
}

ISC_STATUS TIBClientLibrary::isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* tr) {
  return Invoke<false, true>(F_isc_commit_transaction, "isc_commit_transaction", status, tr);
}

ISC_STATUS TIBClientLibrary::isc_transaction_info(ISC_STATUS* status, isc_tr_handle* tr,
                                                  short itemsLength, const ISC_SCHAR* items,
                                                  short bufferLength, ISC_SCHAR* buffer) {
  return Invoke<false, true>(F_isc_transaction_info, "isc_transaction_info", status, tr,
                             itemsLength, items, bufferLength, buffer);
}

ISC_STATUS TIBClientLibrary::isc_database_info(ISC_STATUS* status, isc_db_handle* db,
                                               short itemsLength, const ISC_SCHAR* items,
                                               short bufferLength, ISC_SCHAR* buffer) {
  return Invoke<false, true>(F_isc_database_info, "isc_database_info", status, db, itemsLength,
                             items, bufferLength, buffer);
}

void TIBClientLibrary::isc_decode_date(const ISC_QUAD* date, void* tm) {
  return Invoke<true, true>(F_isc_decode_date, "isc_decode_date", date, tm);
}

void TIBClientLibrary::isc_decode_sql_date(const ISC_DATE* date, void* tm) {
  return Invoke<true, true>(F_isc_decode_sql_date, "isc_decode_sql_date", date, tm);
}

void TIBClientLibrary::isc_decode_sql_time(const ISC_TIME* time, void* tm) {
  return Invoke<true, true>(F_isc_decode_sql_time, "isc_decode_sql_time", time, tm);
}

void TIBClientLibrary::isc_decode_timestamp(const ISC_TIMESTAMP* timestamp, void* tm) {
  return Invoke<true, true>(F_isc_decode_timestamp, "isc_decode_timestamp", timestamp, tm);
}

ISC_STATUS TIBClientLibrary::isc_detach_database(ISC_STATUS* status, isc_db_handle* db) {
  return Invoke<false, true>(F_isc_detach_database, "isc_detach_database", status, db);
}

ISC_STATUS TIBClientLibrary::isc_drop_database(ISC_STATUS* status, isc_db_handle* db) {
  return Invoke<false, true>(F_isc_drop_database, "isc_drop_database", status, db);
}

ISC_STATUS TIBClientLibrary::isc_dsql_alloc_statement2(ISC_STATUS* status, isc_db_handle* db,
                                                       isc_stmt_handle* stmt) {
  return Invoke<false, true>(F_isc_dsql_alloc_statement2, "isc_dsql_alloc_statement2", status, db,
                             stmt);
}

ISC_STATUS TIBClientLibrary::isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* stmt,
                                               unsigned short dialect, XSQLDA* sqlda) {
  return Invoke<false, true>(F_isc_dsql_describe, "isc_dsql_describe", status, stmt, dialect,
                             sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* stmt,
                                                    unsigned short dialect, XSQLDA* sqlda) {
  return Invoke<false, true>(F_isc_dsql_describe_bind, "isc_dsql_describe_bind", status, stmt,
                             dialect, sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* tr,
                                              isc_stmt_handle* stmt, unsigned short dialect,
                                              const XSQLDA* sqlda) {
  return Invoke<false, true>(F_isc_dsql_execute, "isc_dsql_execute", status, tr, stmt, dialect,
                             sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* tr,
                                               isc_stmt_handle* stmt, unsigned short dialect,
                                               const XSQLDA* inSqlda, const XSQLDA* outSqlda) {
  return Invoke<false, true>(F_isc_dsql_execute2, "isc_dsql_execute2", status, tr, stmt, dialect,
                             inSqlda, outSqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_execute_immediate(ISC_STATUS* status, isc_db_handle* db,
                                                        isc_tr_handle* tr, unsigned short length,
                                                        const ISC_SCHAR* statement,
                                                        unsigned short dialect,
                                                        const XSQLDA* sqlda) {
  return Invoke<false, true>(F_isc_dsql_execute_immediate, "isc_dsql_execute_immediate", status, db,
                             tr, length, statement, dialect, sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_exec_immed2(ISC_STATUS* status, isc_db_handle* db,
                                                  isc_tr_handle* tr, unsigned short length,
                                                  const ISC_SCHAR* statement,
                                                  unsigned short dialect, const XSQLDA* inSqlda,
                                                  const XSQLDA* outSqlda) {
  return Invoke<false, true>(F_isc_dsql_exec_immed2, "isc_dsql_exec_immed2", status, db, tr, length,
                             statement, dialect, inSqlda, outSqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* stmt,
                                            unsigned short dialect, const XSQLDA* sqlda) {
  return Invoke<false, true>(F_isc_dsql_fetch, "isc_dsql_fetch", status, stmt, dialect, sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* stmt,
                                                     unsigned short option) {
  return Invoke<false, true>(F_isc_dsql_free_statement, "isc_dsql_free_statement", status, stmt,
                             option);
}

ISC_STATUS TIBClientLibrary::isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* tr,
                                              isc_stmt_handle* stmt, unsigned short length,
                                              const ISC_SCHAR* statement, unsigned short dialect,
                                              XSQLDA* sqlda) {
  return Invoke<false, true>(F_isc_dsql_prepare, "isc_dsql_prepare", status, tr, stmt, length,
                             statement, dialect, sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_set_cursor_name(ISC_STATUS* status, isc_stmt_handle* stmt,
                                                      const ISC_SCHAR* cursorName,
                                                      unsigned short type) {
  return Invoke<false, true>(F_isc_dsql_set_cursor_name, "isc_dsql_set_cursor_name", status, stmt,
                             cursorName, type);
}

ISC_STATUS TIBClientLibrary::isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* stmt,
                                               short itemsLength, const ISC_SCHAR* items,
                                               short bufferLength, ISC_SCHAR* buffer) {
  return Invoke<false, true>(F_isc_dsql_sql_info, "isc_dsql_sql_info", status, stmt, itemsLength,
                             items, bufferLength, buffer);
}

void TIBClientLibrary::isc_encode_date(const void* tm, ISC_QUAD* date) {
  return Invoke<true, true>(F_isc_encode_date, "isc_encode_date", tm, date);
}

void TIBClientLibrary::isc_encode_sql_date(const void* tm, ISC_DATE* date) {
  return Invoke<true, true>(F_isc_encode_sql_date, "isc_encode_sql_date", tm, date);
}

void TIBClientLibrary::isc_encode_sql_time(const void* tm, ISC_TIME* time) {
  return Invoke<true, true>(F_isc_encode_sql_time, "isc_encode_sql_time", tm, time);
}

void TIBClientLibrary::isc_encode_timestamp(const void* tm, ISC_TIMESTAMP* timestamp) {
  return Invoke<true, true>(F_isc_encode_timestamp, "isc_encode_timestamp", tm, timestamp);
}

void TIBClientLibrary::isc_event_counts(ISC_ULONG* counts, short length, ISC_UCHAR* eventBuffer,
                                        const ISC_UCHAR* resultBuffer) {
  return Invoke<false, true>(F_isc_event_counts, "isc_event_counts", counts, length, eventBuffer,
                             resultBuffer);
}

ISC_LONG TIBClientLibrary::isc_free(ISC_SCHAR* buffer) {
  return Invoke<false, true>(F_isc_free, "isc_free", buffer);
}

ISC_STATUS TIBClientLibrary::isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                             unsigned short* actualLength,
                                             unsigned short bufferLength, ISC_SCHAR* buffer) {
  return Invoke<false, true>(F_isc_get_segment, "isc_get_segment", status, blob, actualLength,
                             bufferLength, buffer);
}

ISC_STATUS TIBClientLibrary::isc_put_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                             unsigned short length, const ISC_SCHAR* buffer) {
  return Invoke<false, true>(F_isc_put_segment, "isc_put_segment", status, blob, length, buffer);
}

ISC_LONG TIBClientLibrary::isc_interprete(ISC_SCHAR* buffer, ISC_STATUS** status) {
  return Invoke<false, true>(F_isc_interprete, "isc_interprete", buffer, status);
}

ISC_STATUS TIBClientLibrary::isc_open_blob2(ISC_STATUS* status, isc_db_handle* db,
                                            isc_tr_handle* tr, isc_blob_handle* blob,
                                            ISC_QUAD* blobId, ISC_USHORT bpbLength,
                                            const ISC_UCHAR* bpb) {
  return Invoke<false, true>(F_isc_open_blob2, "isc_open_blob2", status, db, tr, blob, blobId,
                             bpbLength, bpb);
}

ISC_STATUS TIBClientLibrary::isc_prepare_transaction2(ISC_STATUS* status, isc_tr_handle* tr,
                                                      ISC_USHORT length, const ISC_UCHAR* message) {
  return Invoke<false, true>(F_isc_prepare_transaction2, "isc_prepare_transaction2", status, tr,
                             length, message);
}

ISC_STATUS TIBClientLibrary::isc_rollback_retaining(ISC_STATUS* status, isc_tr_handle* tr) {
  return Invoke<true, true>(F_isc_rollback_retaining, "isc_rollback_retaining", status, tr);
}

ISC_STATUS TIBClientLibrary::isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* tr) {
  return Invoke<false, true>(F_isc_rollback_transaction, "isc_rollback_transaction", status, tr);
}

ISC_STATUS TIBClientLibrary::isc_start_multiple(ISC_STATUS* status, isc_tr_handle* tr, short count,
                                                void* teb) {
  return Invoke<false, true>(F_isc_start_multiple, "isc_start_multiple", status, tr, count, teb);
}

ISC_LONG TIBClientLibrary::isc_sqlcode(const ISC_STATUS* status) {
  return Invoke<false, true>(F_isc_sqlcode, "isc_sqlcode", status);
}

void TIBClientLibrary::isc_sql_interprete(short sqlcode, ISC_SCHAR* buffer, short bufferLength) {
  return Invoke<false, true>(F_isc_sql_interprete, "isc_sql_interprete", sqlcode, buffer,
                             bufferLength);
}

ISC_LONG TIBClientLibrary::isc_vax_integer(const ISC_SCHAR* buffer, short length) {
  return Invoke<false, true>(F_isc_vax_integer, "isc_vax_integer", buffer, length);
}

ISC_STATUS TIBClientLibrary::isc_prepare_transaction(ISC_STATUS* status, isc_tr_handle* tr) {
  return Invoke<false, true>(F_isc_prepare_transaction, "isc_prepare_transaction", status, tr);
}

int TIBClientLibrary::BLOB_put(ISC_SCHAR c, FB_BLOB_STREAM stream) {
  return Invoke<true, false>(F_BLOB_put, "BLOB_put", c, stream);
}

int TIBClientLibrary::BLOB_get(FB_BLOB_STREAM stream) {
  return Invoke<true, false>(F_BLOB_get, "BLOB_get", stream);
}

ISC_STATUS TIBClientLibrary::isc_dsql_batch_execute_immed(ISC_STATUS* status, isc_db_handle* db,
                                                          isc_tr_handle* tr, unsigned short dialect,
                                                          ISC_ULONG count, char** statements,
                                                          ISC_ULONG* rowsAffected) {
  return Invoke<true, true>(F_isc_dsql_batch_execute_immed, "isc_dsql_batch_execute_immed", status,
                            db, tr, dialect, count, statements, rowsAffected);
}

ISC_STATUS TIBClientLibrary::isc_dsql_batch_execute(ISC_STATUS* status, isc_tr_handle* tr,
                                                    isc_stmt_handle* stmt, unsigned short dialect,
                                                    XSQLDA* inSqlda, unsigned short rowCount,
                                                    XSQLVAR* batchVars, ISC_ULONG* rowsAffected) {
  return Invoke<true, true>(F_isc_dsql_batch_execute, "isc_dsql_batch_execute", status, tr, stmt,
                            dialect, inSqlda, rowCount, batchVars, rowsAffected);
}

ISC_STATUS TIBClientLibrary::fb_cancel_operation(ISC_STATUS* status, isc_db_handle* db,
                                                 ISC_USHORT option) {
  return Invoke<true, false>(F_fb_cancel_operation, "fb_cancel_operation", status, db, option);
}

ISC_STATUS TIBClientLibrary::isc_service_attach(ISC_STATUS* status, unsigned short nameLength,
                                                const ISC_SCHAR* name, isc_svc_handle* service,
                                                unsigned short spbLength, const ISC_SCHAR* spb) {
  return Invoke<true, true>(F_isc_service_attach, "isc_service_attach", status, nameLength, name,
                            service, spbLength, spb);
}

ISC_STATUS TIBClientLibrary::isc_service_detach(ISC_STATUS* status, isc_svc_handle* service) {
  return Invoke<true, true>(F_isc_service_detach, "isc_service_detach", status, service);
}

ISC_STATUS TIBClientLibrary::isc_service_query(ISC_STATUS* status, isc_svc_handle* service,
                                               isc_resv_handle* reserved, unsigned short sendLength,
                                               const ISC_SCHAR* send, unsigned short requestLength,
                                               const ISC_SCHAR* request,
                                               unsigned short bufferLength, ISC_SCHAR* buffer) {
  return Invoke<true, true>(F_isc_service_query, "isc_service_query", status, service, reserved,
                            sendLength, send, requestLength, request, bufferLength, buffer);
}

ISC_STATUS TIBClientLibrary::isc_service_start(ISC_STATUS* status, isc_svc_handle* service,
                                               isc_resv_handle* reserved, unsigned short spbLength,
                                               const ISC_SCHAR* spb) {
  return Invoke<true, true>(F_isc_service_start, "isc_service_start", status, service, reserved,
                            spbLength, spb);
}

void TIBClientLibrary::isc_get_client_version(ISC_SCHAR* buffer) {
  return Invoke<true, true>(F_isc_get_client_version, "isc_get_client_version", buffer);
}

int TIBClientLibrary::isc_get_client_major_version() {
  return Invoke<true, true>(F_isc_get_client_major_version, "isc_get_client_major_version");
}

int TIBClientLibrary::isc_get_client_minor_version() {
  return Invoke<true, true>(F_isc_get_client_minor_version, "isc_get_client_minor_version");
}

ISC_INT64 TIBClientLibrary::isc_portable_integer(const ISC_UCHAR* buffer, short length) {
  return Invoke<true, true>(F_isc_portable_integer, "isc_portable_integer", buffer, length);
}

// The process-wide list; it keeps every library loaded to program end.
struct TLibraryList {
  std::mutex Lock;
  std::vector<std::unique_ptr<TIBClientLibrary>> Items;
};

TLibraryList& Libraries() {
  static TLibraryList list;
  return list;
}

}  // namespace

IIBClientLibrary* GetClientLibrary(const AnsiString& name) {
  TLibraryList& list = Libraries();
  std::lock_guard<std::mutex> lock(list.Lock);
  for (auto& library : list.Items)
    if (library->LibraryName() == name)
      return library.get();
  list.Items.push_back(std::make_unique<TIBClientLibrary>(name));
  return list.Items.back().get();
}
