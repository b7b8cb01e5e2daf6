/*
 * Loads an InterBase or Firebird client library at run time and offers its C functions as methods
 * of one object per library name. GetClientLibrary finds or creates that object under a lock, and
 * its constructor looks the functions up, group by group as the client's version allows, into an
 * array of addresses. A call then passes through a short forwarding method to the Call template,
 * which takes the address by entry number, raises if it is null and otherwise hands the arguments
 * on. The table kEntryPoints drives both loading and calling. Database errors return to the caller
 * in the status vector, unread here.
 */
#include "db/client/IBClientLibrary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"

// Each thread gets its own vector, zeroed when the thread first asks for it, so errors reported on
// two threads cannot overwrite each other. The pointer stays valid until its thread ends and must
// not be kept for use on another thread. A second database call that is given the same vector
// overwrites what the first one left, so read an error before calling again.
ISC_STATUS* StatusVector() {
  thread_local std::array<ISC_STATUS, StatusVectorLength> vector{};
  return vector.data();
}

namespace {

// A handle of 32 or less stands for a library that is not loaded.
constexpr HMODULE NotLoaded = 32;

// When an entry point is looked up as the library loads.
enum class TBinding {
  Mandatory,              // always; a library without it is refused
  Version6Probe,          // always, may be missing: its presence marks a client of version 6
  Version6,               // with a client of version 6, required
  ClientVersionProbe,     // always, may be missing: its presence marks a versioned client
  ClientVersion,          // with a versioned client, required
  ClientVersionOptional,  // with a versioned client, may be missing
};

// Every entry point of the binding, in the order of the table below.
enum class TEntry {
  // Numbering starts at 0 and has no gaps, and each value serves both as the index of a row in
  // kEntryPoints and as a slot in FAddresses. A new entry therefore has to go in at the same
  // position in this list and in the table.
  isc_attach_database,
  isc_array_get_slice,
  isc_array_lookup_bounds,
  isc_array_put_slice,
  isc_blob_info,
  isc_cancel_events,
  isc_que_events,
  isc_wait_for_event,
  isc_close_blob,
  isc_create_blob2,
  isc_commit_retaining,
  isc_commit_transaction,
  isc_transaction_info,
  isc_database_info,
  isc_decode_date,
  isc_decode_sql_date,
  isc_decode_sql_time,
  isc_decode_timestamp,
  isc_detach_database,
  isc_drop_database,
  isc_dsql_alloc_statement2,
  isc_dsql_describe,
  isc_dsql_describe_bind,
  isc_dsql_execute,
  isc_dsql_execute2,
  isc_dsql_execute_immediate,
  isc_dsql_exec_immed2,
  isc_dsql_fetch,
  isc_dsql_free_statement,
  isc_dsql_prepare,
  isc_dsql_set_cursor_name,
  isc_dsql_sql_info,
  isc_encode_date,
  isc_encode_sql_date,
  isc_encode_sql_time,
  isc_encode_timestamp,
  isc_event_block,
  isc_event_counts,
  isc_free,
  isc_get_segment,
  isc_put_segment,
  isc_interprete,
  isc_open_blob2,
  isc_prepare_transaction2,
  isc_rollback_retaining,
  isc_rollback_transaction,
  isc_start_multiple,
  isc_sqlcode,
  isc_sql_interprete,
  isc_vax_integer,
  isc_prepare_transaction,
  BLOB_put,
  BLOB_get,
  isc_dsql_batch_execute_immed,
  isc_dsql_batch_execute,
  fb_cancel_operation,
  isc_service_attach,
  isc_service_detach,
  isc_service_query,
  isc_service_start,
  isc_get_client_version,
  isc_get_client_major_version,
  isc_get_client_minor_version,
  isc_portable_integer
};
// Derived from the last enumerator: isc_portable_integer has the value 63, which gives 64 entries.
// If another enumerator becomes the last one, it has to be named here, because this count sizes
// FAddresses.
constexpr std::size_t EntryCount = static_cast<std::size_t>(TEntry::isc_portable_integer) + 1;

// A row of the table. Name is both the symbol looked up in the library and the name shown when a
// call finds no address; Binding decides at which step of loading the row is handled and whether
// its absence is an error.
struct TEntryPoint {
  TEntry Entry;
  const char* Name;
  TBinding Binding;
  bool Flagged;  // a call is counted in InClientCall
};

// The one table of entry points: the loader binds from it, the calls take
// their names and kinds from it, unloading clears every address it lists.
constexpr TEntryPoint kEntryPoints[] = {
    {TEntry::isc_attach_database, "isc_attach_database", TBinding::Mandatory, true},
    {TEntry::isc_array_get_slice, "isc_array_get_slice", TBinding::Mandatory, false},
    {TEntry::isc_array_lookup_bounds, "isc_array_lookup_bounds", TBinding::Mandatory, false},
    {TEntry::isc_array_put_slice, "isc_array_put_slice", TBinding::Mandatory, false},
    {TEntry::isc_blob_info, "isc_blob_info", TBinding::Mandatory, true},
    {TEntry::isc_cancel_events, "isc_cancel_events", TBinding::Mandatory, true},
    {TEntry::isc_que_events, "isc_que_events", TBinding::Mandatory, true},
    {TEntry::isc_wait_for_event, "isc_wait_for_event", TBinding::Mandatory, true},
    {TEntry::isc_close_blob, "isc_close_blob", TBinding::Mandatory, true},
    {TEntry::isc_create_blob2, "isc_create_blob2", TBinding::Mandatory, true},
    {TEntry::isc_commit_retaining, "isc_commit_retaining", TBinding::Mandatory, true},
    {TEntry::isc_commit_transaction, "isc_commit_transaction", TBinding::Mandatory, true},
    {TEntry::isc_transaction_info, "isc_transaction_info", TBinding::Mandatory, true},
    {TEntry::isc_database_info, "isc_database_info", TBinding::Mandatory, true},
    {TEntry::isc_decode_date, "isc_decode_date", TBinding::Mandatory, true},
    {TEntry::isc_decode_sql_date, "isc_decode_sql_date", TBinding::Version6, true},
    {TEntry::isc_decode_sql_time, "isc_decode_sql_time", TBinding::Version6, true},
    {TEntry::isc_decode_timestamp, "isc_decode_timestamp", TBinding::Version6, true},
    {TEntry::isc_detach_database, "isc_detach_database", TBinding::Mandatory, true},
    {TEntry::isc_drop_database, "isc_drop_database", TBinding::Mandatory, true},
    {TEntry::isc_dsql_alloc_statement2, "isc_dsql_alloc_statement2", TBinding::Mandatory, true},
    {TEntry::isc_dsql_describe, "isc_dsql_describe", TBinding::Mandatory, true},
    {TEntry::isc_dsql_describe_bind, "isc_dsql_describe_bind", TBinding::Mandatory, true},
    {TEntry::isc_dsql_execute, "isc_dsql_execute", TBinding::Mandatory, true},
    {TEntry::isc_dsql_execute2, "isc_dsql_execute2", TBinding::Mandatory, true},
    {TEntry::isc_dsql_execute_immediate, "isc_dsql_execute_immediate", TBinding::Mandatory, true},
    {TEntry::isc_dsql_exec_immed2, "isc_dsql_exec_immed2", TBinding::Mandatory, true},
    {TEntry::isc_dsql_fetch, "isc_dsql_fetch", TBinding::Mandatory, true},
    {TEntry::isc_dsql_free_statement, "isc_dsql_free_statement", TBinding::Mandatory, true},
    {TEntry::isc_dsql_prepare, "isc_dsql_prepare", TBinding::Mandatory, true},
    {TEntry::isc_dsql_set_cursor_name, "isc_dsql_set_cursor_name", TBinding::Mandatory, true},
    {TEntry::isc_dsql_sql_info, "isc_dsql_sql_info", TBinding::Mandatory, true},
    {TEntry::isc_encode_date, "isc_encode_date", TBinding::Mandatory, true},
    {TEntry::isc_encode_sql_date, "isc_encode_sql_date", TBinding::Version6, true},
    {TEntry::isc_encode_sql_time, "isc_encode_sql_time", TBinding::Version6, true},
    {TEntry::isc_encode_timestamp, "isc_encode_timestamp", TBinding::Version6, true},
    {TEntry::isc_event_block, "isc_event_block", TBinding::Mandatory, true},
    {TEntry::isc_event_counts, "isc_event_counts", TBinding::Mandatory, true},
    {TEntry::isc_free, "isc_free", TBinding::Mandatory, true},
    {TEntry::isc_get_segment, "isc_get_segment", TBinding::Mandatory, true},
    {TEntry::isc_put_segment, "isc_put_segment", TBinding::Mandatory, true},
    {TEntry::isc_interprete, "isc_interprete", TBinding::Mandatory, true},
    {TEntry::isc_open_blob2, "isc_open_blob2", TBinding::Mandatory, true},
    {TEntry::isc_prepare_transaction2, "isc_prepare_transaction2", TBinding::Mandatory, true},
    {TEntry::isc_rollback_retaining, "isc_rollback_retaining", TBinding::Version6Probe, true},
    {TEntry::isc_rollback_transaction, "isc_rollback_transaction", TBinding::Mandatory, true},
    {TEntry::isc_start_multiple, "isc_start_multiple", TBinding::Mandatory, true},
    {TEntry::isc_sqlcode, "isc_sqlcode", TBinding::Mandatory, true},
    {TEntry::isc_sql_interprete, "isc_sql_interprete", TBinding::Mandatory, true},
    {TEntry::isc_vax_integer, "isc_vax_integer", TBinding::Mandatory, true},
    {TEntry::isc_prepare_transaction, "isc_prepare_transaction", TBinding::Mandatory, true},
    {TEntry::BLOB_put, "BLOB_put", TBinding::Mandatory, false},
    {TEntry::BLOB_get, "BLOB_get", TBinding::Mandatory, false},
    {TEntry::isc_dsql_batch_execute_immed, "isc_dsql_batch_execute_immed",
     TBinding::ClientVersionOptional, true},
    {TEntry::isc_dsql_batch_execute, "isc_dsql_batch_execute", TBinding::ClientVersionOptional,
     true},
    {TEntry::fb_cancel_operation, "fb_cancel_operation", TBinding::ClientVersionOptional, false},
    {TEntry::isc_service_attach, "isc_service_attach", TBinding::Version6, true},
    {TEntry::isc_service_detach, "isc_service_detach", TBinding::Version6, true},
    {TEntry::isc_service_query, "isc_service_query", TBinding::Version6, true},
    {TEntry::isc_service_start, "isc_service_start", TBinding::Version6, true},
    {TEntry::isc_get_client_version, "isc_get_client_version", TBinding::ClientVersionProbe, true},
    {TEntry::isc_get_client_major_version, "isc_get_client_major_version", TBinding::ClientVersion,
     true},
    {TEntry::isc_get_client_minor_version, "isc_get_client_minor_version", TBinding::ClientVersion,
     true},
    {TEntry::isc_portable_integer, "isc_portable_integer", TBinding::Version6, true},
};
// A row that was forgotten or added twice stops the build here, for instance 63 rows against 64
// entries.
static_assert(std::size(kEntryPoints) == EntryCount);

// Call uses the entry's number directly as a row index, so a row out of place would give a call
// the name and the Flagged setting of another function. Addresses would still be right, because
// BindGroup stores them by the row's own Entry. Only Entry is compared here: that Name belongs to
// the same function has to be checked by eye when a row is added.
constexpr bool TableInEntryOrder() {
  for (std::size_t i = 0; i < EntryCount; ++i)
    if (static_cast<std::size_t>(kEntryPoints[i].Entry) != i)
      return false;
  return true;
}
static_assert(TableInEntryOrder());

// The message routine of the status vector's words, which the published
// header marks as superseded; the error texts of the layer are built on it.
using TInterprete = ISC_LONG(ISC_SCHAR*, ISC_STATUS**);
// Entry points the client's published header does not declare.
using TBatchExecuteImmed = ISC_STATUS(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, unsigned short,
                                      ISC_ULONG, char**, ISC_ULONG*);
using TBatchExecute = ISC_STATUS(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                 XSQLDA*, unsigned short, XSQLVAR*, ISC_ULONG*);

// One loaded client library. The object exists only if its mandatory functions were found, since
// the constructor raises otherwise; functions of the other groups may still be absent, and calling
// one of those raises an exception instead of jumping through a null address.
class TIBClientLibrary : public TInterfacedObject, public IIBClientLibrary {
  RUNTIME_CLASS(TIBClientLibrary, TInterfacedObject)
 public:
  // Loads the library at once and raises if it cannot be loaded or lacks a required function, so
  // there is no separate open step.
  explicit TIBClientLibrary(const AnsiString& name);
  ~TIBClientLibrary() override;

  // The name exactly as it was passed in; GetClientLibrary compares against it to find an existing
  // object.
  AnsiString LibraryName() const override { return FLibraryName; }
  // 5 or 6 when deduced from the functions present, otherwise the number that the client itself
  // reports. LoadClientLibrary makes the choice.
  Integer ClientMajorVersion() const override { return FClientMajorVersion; }
  Integer ClientMinorVersion() const override { return FClientMinorVersion; }
  // True while at least one flagged call of any thread is inside this library. The answer is a
  // snapshot: another thread may enter or leave right after it is read. Calls of rows with Flagged
  // false, such as the array functions, do not show up.
  bool InClientCall() const override { return FCallsInside > 0; }
  // Unloading is final for this object, since only the constructor loads: afterwards each
  // forwarded call raises, while the library name and the version numbers can still be read. No
  // thread may be inside the client when this is called.
  void UnloadClientLibrary() override;

  // The methods from here on have the client's own names and parameters. They raise only when the
  // function has no address; a failure of the database itself is reported through status and the
  // return value, so the caller has to test these after each call.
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
  // This call blocks until an event arrives, so InClientCall stays true for the whole wait.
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
  // The date conversions have no status parameter. The one failure a caller can see is the
  // exception for a function that has no address, which for the sql_date, sql_time and timestamp
  // forms happens with a client that failed the version 6 probe.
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
  // The length parameter is an unsigned short, so it can describe at most 65535 bytes of statement
  // text. A larger value would be cut to its low 16 bits on the way in: 70000 would arrive as
  // 4464. The caller has to check the length before the call.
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
  // The names are an array of count pointers, unlike in the client's function, which takes them as
  // separate arguments. At most the first 15 are used.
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
  // The second parameter is the address of a pointer variable, because the client moves that
  // pointer forward through the vector. Pass the address of a copy of the vector's start, and keep
  // the start itself for other uses.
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
  // The two batch functions and fb_cancel_operation are optional even with a client that reports
  // its version, so callers must be ready for the exception that Call raises.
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
  // No buffer length is passed, so the caller's buffer must be large enough for the whole version
  // string and its terminating zero.
  void isc_get_client_version(ISC_SCHAR* buffer) override;
  int isc_get_client_major_version() override;
  int isc_get_client_minor_version() override;
  ISC_INT64 isc_portable_integer(const ISC_UCHAR* buffer, short length) override;

 private:
  // Runs once, from the constructor. It may leave a half-filled address array and an open handle
  // behind when it raises; the constructor then cleans up through UnloadClientLibrary.
  void LoadClientLibrary();
  // Looks up every entry point of the group; with required set, a missing
  // one raises the loader's error.
  void BindGroup(TBinding binding, bool required);
  // Null means the function is not bound: not found, not looked up for this version of client, or
  // unloaded. The index needs no range check because FAddresses has a slot for every TEntry value.
  void* Address(TEntry entry) const { return FAddresses[static_cast<std::size_t>(entry)]; }

  // Calls an entry point through its address, typed as F. An entry point
  // that is not there (an optional one the library lacks, or any after
  // unloading) raises; a flagged call keeps InClientCall true while it is
  // inside the client.
  template <typename F, typename... Args>
  auto Call(TEntry entry, Args... args) {
    // The row supplies the name for the error text and the Flagged setting; the asserts below the
    // table guarantee that the row at this index belongs to the entry.
    const TEntryPoint& point = kEntryPoints[static_cast<std::size_t>(entry)];
    // The cast accepts any function type, so F has to match the real signature in the library.
    // Where F is the decltype of the header's declaration the compiler checks the arguments
    // against that declaration.
    auto* address = reinterpret_cast<F*>(Address(entry));
    // Testing before the call turns a missing function into an exception that names both the
    // function and the library. Nothing has been counted yet at this point, so the exception
    // leaves FCallsInside unchanged.
    if (!address)
      throw Exception(Format("Can't find procedure %s in %s", {point.Name, FLibraryName}));
    // Unflagged functions go straight to the client and leave the counter alone.
    if (!point.Flagged)
      return address(args...);
    // The counter goes up in the constructor and down in the destructor, so it is restored however
    // the call ends, by return or by exception. With two threads inside, it reads 2, and
    // InClientCall turns false only after both have left.
    struct TInCall {
      std::atomic<int>& Count;
      explicit TInCall(std::atomic<int>& count) : Count(count) { ++Count; }
      ~TInCall() { --Count; }
    } inCall(FCallsInside);
    // inCall is destroyed only after the client has returned, so the whole call is covered. When F
    // returns void, this returns a void expression, which lets one template serve functions with
    // and without a result.
    return address(args...);
  }

  // Set before the constructor's body runs, as loading and its error text both need it.
  AnsiString FLibraryName;
  // Holds NotLoaded, not 0, while there is no library, so that a single comparison with NotLoaded
  // answers whether there is something to free.
  HMODULE FHandle = NotLoaded;
  Integer FClientMajorVersion = 0;
  Integer FClientMinorVersion = 0;
  // The number of flagged calls inside the client, over all threads.
  std::atomic<int> FCallsInside{0};
  // Indexed by TEntry and null at first, so a function that loading never reaches is seen as
  // missing rather than as a random address.
  std::array<void*, EntryCount> FAddresses{};
};

TIBClientLibrary::TIBClientLibrary(const AnsiString& name) : FLibraryName(name) {
  // The destructor does not run for an object whose constructor raised. Without this handler, a
  // library that loads but lacks a mandatory function would stay loaded with nobody left to free
  // it.
  try {
    LoadClientLibrary();
  } catch (...) {
    // Works at any stage of loading: if the library was never opened, FHandle is still NotLoaded
    // and nothing is freed.
    UnloadClientLibrary();
    // Passes on the original exception, so the caller learns which step of loading failed.
    throw;
  }
}

TIBClientLibrary::~TIBClientLibrary() {
  // Does nothing more than clear the addresses again if the library was already unloaded, so an
  // explicit unload before destruction is allowed.
  UnloadClientLibrary();
}

// Walks the whole table and handles only the rows of one group. The caller picks the order of the
// groups, because some groups depend on what an earlier one found.
void TIBClientLibrary::BindGroup(TBinding binding, bool required) {
  for (const TEntryPoint& point : kEntryPoints) {
    if (point.Binding != binding)
      continue;
    // The lookup is by the row's Name, while the result below is stored by its Entry.
    void* address = GetProcAddress(FHandle, point.Name);
    // With required false, the null address is stored and becomes the sign of absence that the
    // probes in LoadClientLibrary and the test in Call rely on.
    if (!address && required)
      RaiseLastDynLibError();
    FAddresses[static_cast<std::size_t>(point.Entry)] = address;
  }
}

// The order of steps matters: open the library, bind what every client must have, then bind each
// probe before the group that depends on it. The two probes are independent of each other, and the
// second one can replace the version number that the first one led to.
void TIBClientLibrary::LoadClientLibrary() {
  HMODULE handle = LoadLibrary(FLibraryName);
  // A failed load gives 0, which is turned into NotLoaded so that the field has one value for the
  // unloaded state.
  FHandle = handle ? handle : NotLoaded;
  // Catches the failed load as well as any handle from 1 to 32. Raising here, before the first
  // lookup, keeps GetProcAddress from being called with a handle that names no library.
  if (FHandle <= NotLoaded)
    throw Exception(Format("Can't load library %s ", {FLibraryName}));

  // A library that lacks even one of these functions is refused, so code that uses only this group
  // never meets the exception for a missing address, except after unloading.
  BindGroup(TBinding::Mandatory, true);
  // Absence is not an error here; the stored address itself is the answer, and it is tested below.
  BindGroup(TBinding::Version6Probe, false);
  // Stays 0 for a client that cannot report its version, so such a client counts as 5.0 or 6.0.
  FClientMinorVersion = 0;
  // isc_rollback_retaining is an ordinary function that also serves as the mark of a version 6
  // client. Once it is found, the rest of the version 6 group must be there too, or loading fails
  // as a whole.
  if (Address(TEntry::isc_rollback_retaining)) {
    FClientMajorVersion = 6;
    BindGroup(TBinding::Version6, true);
  } else {
    // The Version6 group is not looked up in this case, so its addresses stay null and calls such
    // as isc_service_attach or isc_decode_sql_date raise.
    FClientMajorVersion = 5;
  }
  BindGroup(TBinding::ClientVersionProbe, false);
  // A client without this function keeps the number deduced above. One that has it reports its
  // own: a client found to be 6.0 by the first probe that answers 7 and 1 ends up as 7.1.
  if (Address(TEntry::isc_get_client_version)) {
    // Has to come before the two calls below: they run through Call like any other and would raise
    // while their addresses are null.
    BindGroup(TBinding::ClientVersion, true);
    FClientMajorVersion = isc_get_client_major_version();
    FClientMinorVersion = isc_get_client_minor_version();
    // Looked up only for a client that reports its version, and without insisting on any of them.
    // With another client these addresses stay null, even if the library happened to contain the
    // functions.
    BindGroup(TBinding::ClientVersionOptional, false);
  }
  // The x87 precision control needs no setting here: on this platform long
  // double arithmetic always runs at extended precision.
}

// May be called more than once: the constructor's handler, an explicit caller and the destructor
// all use it. The version fields are left as they are.
void TIBClientLibrary::UnloadClientLibrary() {
  // No address may outlive the library it points into.
  FAddresses.fill(nullptr);
  // Resetting the handle after the free is what keeps a second call from releasing the library
  // twice.
  if (FHandle > NotLoaded) {
    FreeLibrary(FHandle);
    FHandle = NotLoaded;
  }
}

// The client's function takes the event names as a variable argument list, whose length C++ fixes
// when the call is compiled. So 15 name arguments are passed each time, and the count tells the
// client how many of them to read.
ISC_LONG TIBClientLibrary::isc_event_block(ISC_UCHAR** eventBuffer, ISC_UCHAR** resultBuffer,
                                           ISC_USHORT count, const char* const* names) {
  // Starts out all null, so slots without a name are passed as null pointers.
  std::array<const char*, 15> slots{};
  // The client reads as many name slots as the count says: never more than
  // were passed.
  const auto named = static_cast<ISC_USHORT>(std::min<std::size_t>(count, slots.size()));
  // names must hold at least this many pointers. With a count of 0 it is not touched and may be
  // null.
  for (ISC_USHORT i = 0; i < named; ++i)
    slots[i] = names[i];
  // The leading :: is needed here and in the methods below: without it the name would mean this
  // class's member function, not the client's declaration from the header, and F would have the
  // wrong type.
  return Call<decltype(::isc_event_block)>(TEntry::isc_event_block, eventBuffer, resultBuffer,
                                           named, slots[0], slots[1], slots[2], slots[3], slots[4],
                                           slots[5], slots[6], slots[7], slots[8], slots[9],
                                           slots[10], slots[11], slots[12], slots[13], slots[14]);
}

ISC_STATUS TIBClientLibrary::isc_attach_database(ISC_STATUS* status, short nameLength,
                                                 const ISC_SCHAR* name, isc_db_handle* db,
                                                 short dpbLength, const ISC_SCHAR* dpb) {
  // This is the pattern of most methods below: F comes from the header's declaration, the entry
  // number selects the address, and the arguments go on in the same order. When copying one,
  // change both the decltype and the TEntry, since the compiler does not notice if they name
  // different functions.
  return Call<decltype(::isc_attach_database)>(TEntry::isc_attach_database, status, nameLength,
                                               name, db, dpbLength, dpb);
}

ISC_STATUS TIBClientLibrary::isc_array_get_slice(ISC_STATUS* status, isc_db_handle* db,
                                                 isc_tr_handle* tr, ISC_QUAD* arrayId,
                                                 const ISC_ARRAY_DESC* desc, void* slice,
                                                 ISC_LONG* sliceLength) {
  // The three array functions are not flagged in the table, so InClientCall does not reflect them.
  return Call<decltype(::isc_array_get_slice)>(TEntry::isc_array_get_slice, status, db, tr, arrayId,
                                               desc, slice, sliceLength);
}

ISC_STATUS TIBClientLibrary::isc_array_lookup_bounds(ISC_STATUS* status, isc_db_handle* db,
                                                     isc_tr_handle* tr, const ISC_SCHAR* relation,
                                                     const ISC_SCHAR* field, ISC_ARRAY_DESC* desc) {
  return Call<decltype(::isc_array_lookup_bounds)>(TEntry::isc_array_lookup_bounds, status, db, tr,
                                                   relation, field, desc);
}

ISC_STATUS TIBClientLibrary::isc_array_put_slice(ISC_STATUS* status, isc_db_handle* db,
                                                 isc_tr_handle* tr, ISC_QUAD* arrayId,
                                                 const ISC_ARRAY_DESC* desc, void* slice,
                                                 ISC_LONG* sliceLength) {
  return Call<decltype(::isc_array_put_slice)>(TEntry::isc_array_put_slice, status, db, tr, arrayId,
                                               desc, slice, sliceLength);
}

ISC_STATUS TIBClientLibrary::isc_blob_info(ISC_STATUS* status, isc_blob_handle* blob,
                                           short itemsLength, const ISC_SCHAR* items,
                                           short bufferLength, ISC_SCHAR* buffer) {
  return Call<decltype(::isc_blob_info)>(TEntry::isc_blob_info, status, blob, itemsLength, items,
                                         bufferLength, buffer);
}

ISC_STATUS TIBClientLibrary::isc_cancel_events(ISC_STATUS* status, isc_db_handle* db,
                                               ISC_LONG* eventId) {
  return Call<decltype(::isc_cancel_events)>(TEntry::isc_cancel_events, status, db, eventId);
}

ISC_STATUS TIBClientLibrary::isc_que_events(ISC_STATUS* status, isc_db_handle* db,
                                            ISC_LONG* eventId, short length,
                                            const ISC_UCHAR* eventBuffer,
                                            ISC_EVENT_CALLBACK callback, void* argument) {
  // The callback runs later, on a thread of the client, after this call has returned. The counter
  // covers only the registration, so InClientCall can be false while the callback runs, and
  // eventBuffer, argument and the library have to stay alive until the event has come or been
  // cancelled.
  return Call<decltype(::isc_que_events)>(TEntry::isc_que_events, status, db, eventId, length,
                                          eventBuffer, callback, argument);
}

ISC_STATUS TIBClientLibrary::isc_wait_for_event(ISC_STATUS* status, isc_db_handle* db, short length,
                                                const ISC_UCHAR* eventBuffer,
                                                ISC_UCHAR* resultBuffer) {
  return Call<decltype(::isc_wait_for_event)>(TEntry::isc_wait_for_event, status, db, length,
                                              eventBuffer, resultBuffer);
}

ISC_STATUS TIBClientLibrary::isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob) {
  return Call<decltype(::isc_close_blob)>(TEntry::isc_close_blob, status, blob);
}

ISC_STATUS TIBClientLibrary::isc_create_blob2(ISC_STATUS* status, isc_db_handle* db,
                                              isc_tr_handle* tr, isc_blob_handle* blob,
                                              ISC_QUAD* blobId, short bpbLength,
                                              const ISC_SCHAR* bpb) {
  // The types of bpbLength and bpb differ from those in isc_open_blob2: signed here, unsigned
  // there. Each follows its declaration in the header, since character pointers of different
  // signedness do not convert to each other.
  return Call<decltype(::isc_create_blob2)>(TEntry::isc_create_blob2, status, db, tr, blob, blobId,
                                            bpbLength, bpb);
}

ISC_STATUS TIBClientLibrary::isc_commit_retaining(ISC_STATUS* status, isc_tr_handle* tr) {
  return Call<decltype(::isc_commit_retaining)>(TEntry::isc_commit_retaining, status, tr);
}

ISC_STATUS TIBClientLibrary::isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* tr) {
  return Call<decltype(::isc_commit_transaction)>(TEntry::isc_commit_transaction, status, tr);
}

ISC_STATUS TIBClientLibrary::isc_transaction_info(ISC_STATUS* status, isc_tr_handle* tr,
                                                  short itemsLength, const ISC_SCHAR* items,
                                                  short bufferLength, ISC_SCHAR* buffer) {
  return Call<decltype(::isc_transaction_info)>(TEntry::isc_transaction_info, status, tr,
                                                itemsLength, items, bufferLength, buffer);
}

ISC_STATUS TIBClientLibrary::isc_database_info(ISC_STATUS* status, isc_db_handle* db,
                                               short itemsLength, const ISC_SCHAR* items,
                                               short bufferLength, ISC_SCHAR* buffer) {
  return Call<decltype(::isc_database_info)>(TEntry::isc_database_info, status, db, itemsLength,
                                             items, bufferLength, buffer);
}

void TIBClientLibrary::isc_decode_date(const ISC_QUAD* date, void* tm) {
  // Returning a void expression is legal in a void function and keeps this method in the same form
  // as the others. The pointer tm refers to a C struct tm, passed as void because the header
  // declares it so.
  return Call<decltype(::isc_decode_date)>(TEntry::isc_decode_date, date, tm);
}

void TIBClientLibrary::isc_decode_sql_date(const ISC_DATE* date, void* tm) {
  return Call<decltype(::isc_decode_sql_date)>(TEntry::isc_decode_sql_date, date, tm);
}

void TIBClientLibrary::isc_decode_sql_time(const ISC_TIME* time, void* tm) {
  return Call<decltype(::isc_decode_sql_time)>(TEntry::isc_decode_sql_time, time, tm);
}

void TIBClientLibrary::isc_decode_timestamp(const ISC_TIMESTAMP* timestamp, void* tm) {
  return Call<decltype(::isc_decode_timestamp)>(TEntry::isc_decode_timestamp, timestamp, tm);
}

ISC_STATUS TIBClientLibrary::isc_detach_database(ISC_STATUS* status, isc_db_handle* db) {
  return Call<decltype(::isc_detach_database)>(TEntry::isc_detach_database, status, db);
}

ISC_STATUS TIBClientLibrary::isc_drop_database(ISC_STATUS* status, isc_db_handle* db) {
  return Call<decltype(::isc_drop_database)>(TEntry::isc_drop_database, status, db);
}

ISC_STATUS TIBClientLibrary::isc_dsql_alloc_statement2(ISC_STATUS* status, isc_db_handle* db,
                                                       isc_stmt_handle* stmt) {
  return Call<decltype(::isc_dsql_alloc_statement2)>(TEntry::isc_dsql_alloc_statement2, status, db,
                                                     stmt);
}

ISC_STATUS TIBClientLibrary::isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* stmt,
                                               unsigned short dialect, XSQLDA* sqlda) {
  return Call<decltype(::isc_dsql_describe)>(TEntry::isc_dsql_describe, status, stmt, dialect,
                                             sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* stmt,
                                                    unsigned short dialect, XSQLDA* sqlda) {
  return Call<decltype(::isc_dsql_describe_bind)>(TEntry::isc_dsql_describe_bind, status, stmt,
                                                  dialect, sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* tr,
                                              isc_stmt_handle* stmt, unsigned short dialect,
                                              const XSQLDA* sqlda) {
  return Call<decltype(::isc_dsql_execute)>(TEntry::isc_dsql_execute, status, tr, stmt, dialect,
                                            sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* tr,
                                               isc_stmt_handle* stmt, unsigned short dialect,
                                               const XSQLDA* inSqlda, const XSQLDA* outSqlda) {
  return Call<decltype(::isc_dsql_execute2)>(TEntry::isc_dsql_execute2, status, tr, stmt, dialect,
                                             inSqlda, outSqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_execute_immediate(ISC_STATUS* status, isc_db_handle* db,
                                                        isc_tr_handle* tr, unsigned short length,
                                                        const ISC_SCHAR* statement,
                                                        unsigned short dialect,
                                                        const XSQLDA* sqlda) {
  return Call<decltype(::isc_dsql_execute_immediate)>(TEntry::isc_dsql_execute_immediate, status,
                                                      db, tr, length, statement, dialect, sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_exec_immed2(ISC_STATUS* status, isc_db_handle* db,
                                                  isc_tr_handle* tr, unsigned short length,
                                                  const ISC_SCHAR* statement,
                                                  unsigned short dialect, const XSQLDA* inSqlda,
                                                  const XSQLDA* outSqlda) {
  return Call<decltype(::isc_dsql_exec_immed2)>(TEntry::isc_dsql_exec_immed2, status, db, tr,
                                                length, statement, dialect, inSqlda, outSqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* stmt,
                                            unsigned short dialect, const XSQLDA* sqlda) {
  // The result is handed on unchanged, and a nonzero value is not necessarily an error: 100 means
  // that the cursor has no more rows.
  return Call<decltype(::isc_dsql_fetch)>(TEntry::isc_dsql_fetch, status, stmt, dialect, sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* stmt,
                                                     unsigned short option) {
  // The option decides whether only the cursor is closed, leaving the statement ready to run
  // again, or the statement is dropped.
  return Call<decltype(::isc_dsql_free_statement)>(TEntry::isc_dsql_free_statement, status, stmt,
                                                   option);
}

ISC_STATUS TIBClientLibrary::isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* tr,
                                              isc_stmt_handle* stmt, unsigned short length,
                                              const ISC_SCHAR* statement, unsigned short dialect,
                                              XSQLDA* sqlda) {
  return Call<decltype(::isc_dsql_prepare)>(TEntry::isc_dsql_prepare, status, tr, stmt, length,
                                            statement, dialect, sqlda);
}

ISC_STATUS TIBClientLibrary::isc_dsql_set_cursor_name(ISC_STATUS* status, isc_stmt_handle* stmt,
                                                      const ISC_SCHAR* cursorName,
                                                      unsigned short type) {
  return Call<decltype(::isc_dsql_set_cursor_name)>(TEntry::isc_dsql_set_cursor_name, status, stmt,
                                                    cursorName, type);
}

ISC_STATUS TIBClientLibrary::isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* stmt,
                                               short itemsLength, const ISC_SCHAR* items,
                                               short bufferLength, ISC_SCHAR* buffer) {
  return Call<decltype(::isc_dsql_sql_info)>(TEntry::isc_dsql_sql_info, status, stmt, itemsLength,
                                             items, bufferLength, buffer);
}

void TIBClientLibrary::isc_encode_date(const void* tm, ISC_QUAD* date) {
  return Call<decltype(::isc_encode_date)>(TEntry::isc_encode_date, tm, date);
}

void TIBClientLibrary::isc_encode_sql_date(const void* tm, ISC_DATE* date) {
  return Call<decltype(::isc_encode_sql_date)>(TEntry::isc_encode_sql_date, tm, date);
}

void TIBClientLibrary::isc_encode_sql_time(const void* tm, ISC_TIME* time) {
  return Call<decltype(::isc_encode_sql_time)>(TEntry::isc_encode_sql_time, tm, time);
}

void TIBClientLibrary::isc_encode_timestamp(const void* tm, ISC_TIMESTAMP* timestamp) {
  return Call<decltype(::isc_encode_timestamp)>(TEntry::isc_encode_timestamp, tm, timestamp);
}

void TIBClientLibrary::isc_event_counts(ISC_ULONG* counts, short length, ISC_UCHAR* eventBuffer,
                                        const ISC_UCHAR* resultBuffer) {
  // eventBuffer is not const because the client brings it up to date with resultBuffer after
  // computing the counts, so that it can be used to wait for the next events.
  return Call<decltype(::isc_event_counts)>(TEntry::isc_event_counts, counts, length, eventBuffer,
                                            resultBuffer);
}

ISC_LONG TIBClientLibrary::isc_free(ISC_SCHAR* buffer) {
  // Meant for memory that the client allocated, such as the two buffers that isc_event_block hands
  // out. It has to go back through the same library object, as another library may use a different
  // allocator.
  return Call<decltype(::isc_free)>(TEntry::isc_free, buffer);
}

ISC_STATUS TIBClientLibrary::isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                             unsigned short* actualLength,
                                             unsigned short bufferLength, ISC_SCHAR* buffer) {
  // A nonzero status can also mean that the segment did not fit in the buffer or that the blob has
  // ended. The caller tells these cases from errors by the code, and takes the number of bytes
  // from actualLength.
  return Call<decltype(::isc_get_segment)>(TEntry::isc_get_segment, status, blob, actualLength,
                                           bufferLength, buffer);
}

ISC_STATUS TIBClientLibrary::isc_put_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                             unsigned short length, const ISC_SCHAR* buffer) {
  return Call<decltype(::isc_put_segment)>(TEntry::isc_put_segment, status, blob, length, buffer);
}

ISC_LONG TIBClientLibrary::isc_interprete(ISC_SCHAR* buffer, ISC_STATUS** status) {
  // Uses the hand-written type TInterprete in place of a decltype. Each call yields one message
  // and moves the caller's pointer on; a result of 0 says that there are no more.
  return Call<TInterprete>(TEntry::isc_interprete, buffer, status);
}

ISC_STATUS TIBClientLibrary::isc_open_blob2(ISC_STATUS* status, isc_db_handle* db,
                                            isc_tr_handle* tr, isc_blob_handle* blob,
                                            ISC_QUAD* blobId, ISC_USHORT bpbLength,
                                            const ISC_UCHAR* bpb) {
  return Call<decltype(::isc_open_blob2)>(TEntry::isc_open_blob2, status, db, tr, blob, blobId,
                                          bpbLength, bpb);
}

ISC_STATUS TIBClientLibrary::isc_prepare_transaction2(ISC_STATUS* status, isc_tr_handle* tr,
                                                      ISC_USHORT length, const ISC_UCHAR* message) {
  return Call<decltype(::isc_prepare_transaction2)>(TEntry::isc_prepare_transaction2, status, tr,
                                                    length, message);
}

ISC_STATUS TIBClientLibrary::isc_rollback_retaining(ISC_STATUS* status, isc_tr_handle* tr) {
  // With a client that lacks this function, the one counted as version 5 unless it reports
  // otherwise, the call raises instead of falling back to a full rollback.
  return Call<decltype(::isc_rollback_retaining)>(TEntry::isc_rollback_retaining, status, tr);
}

ISC_STATUS TIBClientLibrary::isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* tr) {
  return Call<decltype(::isc_rollback_transaction)>(TEntry::isc_rollback_transaction, status, tr);
}

ISC_STATUS TIBClientLibrary::isc_start_multiple(ISC_STATUS* status, isc_tr_handle* tr, short count,
                                                void* teb) {
  // teb points to an array of count blocks, one for each database that takes part in the
  // transaction. It is passed as void, so the compiler cannot check its layout.
  return Call<decltype(::isc_start_multiple)>(TEntry::isc_start_multiple, status, tr, count, teb);
}

ISC_LONG TIBClientLibrary::isc_sqlcode(const ISC_STATUS* status) {
  return Call<decltype(::isc_sqlcode)>(TEntry::isc_sqlcode, status);
}

void TIBClientLibrary::isc_sql_interprete(short sqlcode, ISC_SCHAR* buffer, short bufferLength) {
  return Call<decltype(::isc_sql_interprete)>(TEntry::isc_sql_interprete, sqlcode, buffer,
                                              bufferLength);
}

ISC_LONG TIBClientLibrary::isc_vax_integer(const ISC_SCHAR* buffer, short length) {
  // Reads an integer stored with its lowest byte first, whatever the machine's own byte order: the
  // bytes 0x10 0x27 with length 2 give 0x2710, or 10000. Being mandatory, it is there for every
  // client that loads, unlike isc_portable_integer.
  return Call<decltype(::isc_vax_integer)>(TEntry::isc_vax_integer, buffer, length);
}

ISC_STATUS TIBClientLibrary::isc_prepare_transaction(ISC_STATUS* status, isc_tr_handle* tr) {
  return Call<decltype(::isc_prepare_transaction)>(TEntry::isc_prepare_transaction, status, tr);
}

int TIBClientLibrary::BLOB_put(ISC_SCHAR c, FB_BLOB_STREAM stream) {
  return Call<decltype(::BLOB_put)>(TEntry::BLOB_put, c, stream);
}

int TIBClientLibrary::BLOB_get(FB_BLOB_STREAM stream) {
  return Call<decltype(::BLOB_get)>(TEntry::BLOB_get, stream);
}

ISC_STATUS TIBClientLibrary::isc_dsql_batch_execute_immed(ISC_STATUS* status, isc_db_handle* db,
                                                          isc_tr_handle* tr, unsigned short dialect,
                                                          ISC_ULONG count, char** statements,
                                                          ISC_ULONG* rowsAffected) {
  // The type is written by hand, so it must be kept equal to the function in the client library: a
  // wrong parameter would compile and then corrupt the call. The same holds for TBatchExecute
  // below.
  return Call<TBatchExecuteImmed>(TEntry::isc_dsql_batch_execute_immed, status, db, tr, dialect,
                                  count, statements, rowsAffected);
}

ISC_STATUS TIBClientLibrary::isc_dsql_batch_execute(ISC_STATUS* status, isc_tr_handle* tr,
                                                    isc_stmt_handle* stmt, unsigned short dialect,
                                                    XSQLDA* inSqlda, unsigned short rowCount,
                                                    XSQLVAR* batchVars, ISC_ULONG* rowsAffected) {
  return Call<TBatchExecute>(TEntry::isc_dsql_batch_execute, status, tr, stmt, dialect, inSqlda,
                             rowCount, batchVars, rowsAffected);
}

ISC_STATUS TIBClientLibrary::fb_cancel_operation(ISC_STATUS* status, isc_db_handle* db,
                                                 ISC_USHORT option) {
  // Not flagged, so a cancel request sent by one thread while another is inside the client does
  // not count as a call of its own.
  return Call<decltype(::fb_cancel_operation)>(TEntry::fb_cancel_operation, status, db, option);
}

ISC_STATUS TIBClientLibrary::isc_service_attach(ISC_STATUS* status, unsigned short nameLength,
                                                const ISC_SCHAR* name, isc_svc_handle* service,
                                                unsigned short spbLength, const ISC_SCHAR* spb) {
  // The four service functions belong to the version 6 group: they are bound together or loading
  // fails, so if one of them has an address, the others have one too.
  return Call<decltype(::isc_service_attach)>(TEntry::isc_service_attach, status, nameLength, name,
                                              service, spbLength, spb);
}

ISC_STATUS TIBClientLibrary::isc_service_detach(ISC_STATUS* status, isc_svc_handle* service) {
  return Call<decltype(::isc_service_detach)>(TEntry::isc_service_detach, status, service);
}

ISC_STATUS TIBClientLibrary::isc_service_query(ISC_STATUS* status, isc_svc_handle* service,
                                               isc_resv_handle* reserved, unsigned short sendLength,
                                               const ISC_SCHAR* send, unsigned short requestLength,
                                               const ISC_SCHAR* request,
                                               unsigned short bufferLength, ISC_SCHAR* buffer) {
  return Call<decltype(::isc_service_query)>(TEntry::isc_service_query, status, service, reserved,
                                             sendLength, send, requestLength, request, bufferLength,
                                             buffer);
}

ISC_STATUS TIBClientLibrary::isc_service_start(ISC_STATUS* status, isc_svc_handle* service,
                                               isc_resv_handle* reserved, unsigned short spbLength,
                                               const ISC_SCHAR* spb) {
  return Call<decltype(::isc_service_start)>(TEntry::isc_service_start, status, service, reserved,
                                             spbLength, spb);
}

void TIBClientLibrary::isc_get_client_version(ISC_SCHAR* buffer) {
  // The address of this function also serves as the probe for a client that reports its version,
  // so a call succeeds exactly with those clients for which the two number functions below are
  // bound.
  return Call<decltype(::isc_get_client_version)>(TEntry::isc_get_client_version, buffer);
}

int TIBClientLibrary::isc_get_client_major_version() {
  // Already called while the object is being built, right after its group has been bound.
  // ClientMajorVersion returns the stored result and also works for clients that lack this
  // function.
  return Call<decltype(::isc_get_client_major_version)>(TEntry::isc_get_client_major_version);
}

int TIBClientLibrary::isc_get_client_minor_version() {
  return Call<decltype(::isc_get_client_minor_version)>(TEntry::isc_get_client_minor_version);
}

ISC_INT64 TIBClientLibrary::isc_portable_integer(const ISC_UCHAR* buffer, short length) {
  // The 64-bit counterpart of isc_vax_integer, also reading the lowest byte first. It raises with
  // a client that failed the version 6 probe.
  return Call<decltype(::isc_portable_integer)>(TEntry::isc_portable_integer, buffer, length);
}

// The process-wide list; it keeps every library loaded to program end.
struct TLibraryList {
  // Guards Items, both the search and the insertion.
  std::mutex Lock;
  // The objects are held through pointers, so growth of the vector moves only the pointers; the
  // addresses that GetClientLibrary has already given out stay valid.
  std::vector<std::unique_ptr<TIBClientLibrary>> Items;
};

TLibraryList& Libraries() {
  // Created on the first call, which the language makes safe against several threads at once, and
  // so also usable from the initialisation of other global objects. At program end its destruction
  // destroys the library objects, and pointers obtained from GetClientLibrary must not be used
  // after that.
  static TLibraryList list;
  return list;
}

}  // namespace

// Returns the one object for a name, loading the library on first request. The list keeps
// ownership, so the caller must not delete the result. Raises when the library cannot be loaded.
IIBClientLibrary* GetClientLibrary(const AnsiString& name) {
  TLibraryList& list = Libraries();
  // Held during loading too. If two threads ask for the same new name, the second waits and then
  // finds the finished object instead of loading the library again; a request for another name
  // waits as well.
  std::lock_guard<std::mutex> lock(list.Lock);
  // Names are compared as written, without resolving paths: a bare file name and a full path to
  // the same file give two objects, each with its own addresses and call counter.
  for (auto& library : list.Items)
    if (library->LibraryName() == name)
      return library.get();
  // The object is completely built before it enters the list. If loading raises, the list is
  // unchanged, and the next request for that name tries again.
  list.Items.push_back(std::make_unique<TIBClientLibrary>(name));
  return list.Items.back().get();
}
