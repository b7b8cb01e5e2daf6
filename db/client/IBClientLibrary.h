// The database client library, loaded by file name at run time. Every call
// into the client goes through an IIBClientLibrary; one library object
// exists per distinct name in the process and stays loaded to program end.
#pragma once

#include <ibase.h>

#include "platform/runtime/DynLibs.h"
#include "platform/runtime/Interfaces.h"
#include "platform/runtime/System.h"

// The number of words of a status vector.
inline constexpr int StatusVectorLength = 20;

// The calling thread's status vector, handed to every client call (one per
// thread, for the whole database layer).
ISC_STATUS* StatusVector();

// The client's published descriptor area layout: a 20-byte header and 152
// bytes per column (on this platform the sizes of the client's structures).
inline Integer XSQLDALength(Integer columns) {
  // The macro counts one column inside the structure and adds the rest, so 3 columns give 20 + 3 *
  // 152 = 476 bytes. The area must be allocated with this length, because the column entries lie
  // directly behind the header.
  return XSQLDA_LENGTH(columns);
}

// One operation per entry point, with the entry point's own parameters and
// result. Status-returning calls answer 0 or the error code that also stands
// in the status vector; the binding never inspects it.
class IIBClientLibrary : public IInterface {
 public:
  virtual AnsiString LibraryName() const = 0;
  virtual Integer ClientMajorVersion() const = 0;
  virtual Integer ClientMinorVersion() const = 0;
  // True while some thread is inside a flagged call of this library.
  virtual bool InClientCall() const = 0;

  // The handle behind `db` must be zero on entry; the client fills it on success. The parameter
  // block's length is a short, so a block cannot exceed 32767 bytes.
  virtual ISC_STATUS isc_attach_database(ISC_STATUS* status, short nameLength,
                                         const ISC_SCHAR* name, isc_db_handle* db, short dpbLength,
                                         const ISC_SCHAR* dpb) = 0;
  // `sliceLength` works both ways: it gives the size of `slice` in bytes going in and the number
  // of bytes delivered coming out.
  virtual ISC_STATUS isc_array_get_slice(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                         ISC_QUAD* arrayId, const ISC_ARRAY_DESC* desc, void* slice,
                                         ISC_LONG* sliceLength) = 0;
  // Fills `desc` from the column's metadata, including its bounds; the two slice calls need such a
  // descriptor to know the element type and range.
  virtual ISC_STATUS isc_array_lookup_bounds(ISC_STATUS* status, isc_db_handle* db,
                                             isc_tr_handle* tr, const ISC_SCHAR* relation,
                                             const ISC_SCHAR* field, ISC_ARRAY_DESC* desc) = 0;
  // Writing a slice changes `arrayId`. The new id has to be stored in the row by an insert or
  // update, otherwise the row keeps referring to the old array.
  virtual ISC_STATUS isc_array_put_slice(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                         ISC_QUAD* arrayId, const ISC_ARRAY_DESC* desc, void* slice,
                                         ISC_LONG* sliceLength) = 0;
  // The answer is a run of items, each an item byte, a 16-bit length and the value, which is the
  // layout InfoItemValue reads. An end marker closes it, or a truncation marker when `buffer` was
  // too small.
  virtual ISC_STATUS isc_blob_info(ISC_STATUS* status, isc_blob_handle* blob, short itemsLength,
                                   const ISC_SCHAR* items, short bufferLength,
                                   ISC_SCHAR* buffer) = 0;
  // `eventId` is the value that isc_que_events filled in for the same attachment.
  virtual ISC_STATUS isc_cancel_events(ISC_STATUS* status, isc_db_handle* db,
                                       ISC_LONG* eventId) = 0;
  // Returns at once; the client later runs `callback` on a thread of its own, so the callback must
  // not assume the registering thread's data. A registration fires once and has to be queued again
  // to keep listening.
  virtual ISC_STATUS isc_que_events(ISC_STATUS* status, isc_db_handle* db, ISC_LONG* eventId,
                                    short length, const ISC_UCHAR* eventBuffer,
                                    ISC_EVENT_CALLBACK callback, void* argument) = 0;
  // The synchronous counterpart of isc_que_events: the calling thread blocks until one of the
  // block's events is posted.
  virtual ISC_STATUS isc_wait_for_event(ISC_STATUS* status, isc_db_handle* db, short length,
                                        const ISC_UCHAR* eventBuffer, ISC_UCHAR* resultBuffer) = 0;
  virtual ISC_STATUS isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob) = 0;
  // The blob handle must be zero on entry. `blobId` is an output here, and the id must be stored
  // in a row for the blob to stay reachable after the transaction.
  virtual ISC_STATUS isc_create_blob2(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                      isc_blob_handle* blob, ISC_QUAD* blobId, short bpbLength,
                                      const ISC_SCHAR* bpb) = 0;
  // Commits the work but keeps the transaction handle and its context usable, so open cursors
  // survive; isc_commit_transaction ends the transaction and clears the handle.
  virtual ISC_STATUS isc_commit_retaining(ISC_STATUS* status, isc_tr_handle* tr) = 0;
  virtual ISC_STATUS isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* tr) = 0;
  virtual ISC_STATUS isc_transaction_info(ISC_STATUS* status, isc_tr_handle* tr, short itemsLength,
                                          const ISC_SCHAR* items, short bufferLength,
                                          ISC_SCHAR* buffer) = 0;
  virtual ISC_STATUS isc_database_info(ISC_STATUS* status, isc_db_handle* db, short itemsLength,
                                       const ISC_SCHAR* items, short bufferLength,
                                       ISC_SCHAR* buffer) = 0;
  // `tm` points to a C `struct tm`, so years count from 1900 and months from 0: 5 March 2024
  // arrives as 124, 2, 5. The conversion takes no status vector and reports no error.
  virtual void isc_decode_date(const ISC_QUAD* date, void* tm) = 0;
  virtual void isc_decode_sql_date(const ISC_DATE* date, void* tm) = 0;
  virtual void isc_decode_sql_time(const ISC_TIME* time, void* tm) = 0;
  virtual void isc_decode_timestamp(const ISC_TIMESTAMP* timestamp, void* tm) = 0;
  // Fails while transactions on the attachment are still active, so they must be committed or
  // rolled back first.
  virtual ISC_STATUS isc_detach_database(ISC_STATUS* status, isc_db_handle* db) = 0;
  // Deletes the attached database itself, not just the connection.
  virtual ISC_STATUS isc_drop_database(ISC_STATUS* status, isc_db_handle* db) = 0;
  virtual ISC_STATUS isc_dsql_alloc_statement2(ISC_STATUS* status, isc_db_handle* db,
                                               isc_stmt_handle* stmt) = 0;
  // The caller sets `sqln` to the number of columns allocated, and the client reports the number
  // needed in `sqld`. If `sqld` is larger, for example 12 against 10, allocate XSQLDALength(12)
  // bytes and describe again.
  virtual ISC_STATUS isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* stmt,
                                       unsigned short dialect, XSQLDA* sqlda) = 0;
  virtual ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* stmt,
                                            unsigned short dialect, XSQLDA* sqlda) = 0;
  virtual ISC_STATUS isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                      unsigned short dialect, const XSQLDA* sqlda) = 0;
  // `outSqlda` receives the single row of a statement that returns at most one, without a cursor
  // or a fetch.
  virtual ISC_STATUS isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                       unsigned short dialect, const XSQLDA* inSqlda,
                                       const XSQLDA* outSqlda) = 0;
  virtual ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* status, isc_db_handle* db,
                                                isc_tr_handle* tr, unsigned short length,
                                                const ISC_SCHAR* statement, unsigned short dialect,
                                                const XSQLDA* sqlda) = 0;
  virtual ISC_STATUS isc_dsql_exec_immed2(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                          unsigned short length, const ISC_SCHAR* statement,
                                          unsigned short dialect, const XSQLDA* inSqlda,
                                          const XSQLDA* outSqlda) = 0;
  // Besides 0 and error codes this call answers 100 when no rows are left, so a nonzero result is
  // not necessarily a failure.
  virtual ISC_STATUS isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* stmt,
                                    unsigned short dialect, const XSQLDA* sqlda) = 0;
  // `option` decides whether only the cursor is closed, leaving the statement ready to execute
  // again, or the whole statement is dropped.
  virtual ISC_STATUS isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* stmt,
                                             unsigned short option) = 0;
  // A `length` of 0 makes the client take `statement` as null-terminated; an explicit length is
  // limited to 65535 by its type.
  virtual ISC_STATUS isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                      unsigned short length, const ISC_SCHAR* statement,
                                      unsigned short dialect, XSQLDA* sqlda) = 0;
  virtual ISC_STATUS isc_dsql_set_cursor_name(ISC_STATUS* status, isc_stmt_handle* stmt,
                                              const ISC_SCHAR* cursorName, unsigned short type) = 0;
  virtual ISC_STATUS isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* stmt, short itemsLength,
                                       const ISC_SCHAR* items, short bufferLength,
                                       ISC_SCHAR* buffer) = 0;
  virtual void isc_encode_date(const void* tm, ISC_QUAD* date) = 0;
  virtual void isc_encode_sql_date(const void* tm, ISC_DATE* date) = 0;
  virtual void isc_encode_sql_time(const void* tm, ISC_TIME* time) = 0;
  virtual void isc_encode_timestamp(const void* tm, ISC_TIMESTAMP* timestamp) = 0;
  // Passes `count` (at most 15) names and always fifteen name slots.
  virtual ISC_LONG isc_event_block(ISC_UCHAR** eventBuffer, ISC_UCHAR** resultBuffer,
                                   ISC_USHORT count, const char* const* names) = 0;
  // Puts the difference between the two buffers into `counts`, one per event name, then copies the
  // new state into `eventBuffer`, so the next call counts from there.
  virtual void isc_event_counts(ISC_ULONG* counts, short length, ISC_UCHAR* eventBuffer,
                                const ISC_UCHAR* resultBuffer) = 0;
  // Releases memory the client allocated itself, such as the two buffers made by isc_event_block;
  // the program's own allocator must not free them.
  virtual ISC_LONG isc_free(ISC_SCHAR* buffer) = 0;
  // Two nonzero answers are normal here: one says the segment did not fit and the next call
  // delivers its remainder, the other marks the end of the blob.
  virtual ISC_STATUS isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                     unsigned short* actualLength, unsigned short bufferLength,
                                     ISC_SCHAR* buffer) = 0;
  // One segment holds at most 65535 bytes, so 70000 bytes need two calls, such as 65535 and 4465.
  virtual ISC_STATUS isc_put_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                     unsigned short length, const ISC_SCHAR* buffer) = 0;
  // Each call writes one message and moves `*status` on to the next, returning 0 when none is
  // left. Pass the address of a pointer variable that may be advanced and loop until 0.
  virtual ISC_LONG isc_interprete(ISC_SCHAR* buffer, ISC_STATUS** status) = 0;
  virtual ISC_STATUS isc_open_blob2(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                    isc_blob_handle* blob, ISC_QUAD* blobId, ISC_USHORT bpbLength,
                                    const ISC_UCHAR* bpb) = 0;
  virtual ISC_STATUS isc_prepare_transaction2(ISC_STATUS* status, isc_tr_handle* tr,
                                              ISC_USHORT length, const ISC_UCHAR* message) = 0;
  virtual ISC_STATUS isc_rollback_retaining(ISC_STATUS* status, isc_tr_handle* tr) = 0;
  virtual ISC_STATUS isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* tr) = 0;
  // `teb` is an array of `count` entries, one per database, each holding a handle address and a
  // transaction parameter block; this is how one transaction spans several databases.
  virtual ISC_STATUS isc_start_multiple(ISC_STATUS* status, isc_tr_handle* tr, short count,
                                        void* teb) = 0;
  virtual ISC_LONG isc_sqlcode(const ISC_STATUS* status) = 0;
  virtual void isc_sql_interprete(short sqlcode, ISC_SCHAR* buffer, short bufferLength) = 0;
  // Reads `length` bytes, low byte first, whatever the machine's byte order: 2C 01 gives 300. The
  // result has 32 bits; isc_portable_integer handles values of up to 8 bytes.
  virtual ISC_LONG isc_vax_integer(const ISC_SCHAR* buffer, short length) = 0;
  virtual ISC_STATUS isc_prepare_transaction(ISC_STATUS* status, isc_tr_handle* tr) = 0;
  virtual int BLOB_put(ISC_SCHAR c, FB_BLOB_STREAM stream) = 0;
  // Returns the next byte as an int, so that the end-of-stream value -1 stays distinct from the
  // data byte 255.
  virtual int BLOB_get(FB_BLOB_STREAM stream) = 0;
  // `statements` and `rowsAffected` are parallel arrays of `count` entries supplied by the caller.
  virtual ISC_STATUS isc_dsql_batch_execute_immed(ISC_STATUS* status, isc_db_handle* db,
                                                  isc_tr_handle* tr, unsigned short dialect,
                                                  ISC_ULONG count, char** statements,
                                                  ISC_ULONG* rowsAffected) = 0;
  virtual ISC_STATUS isc_dsql_batch_execute(ISC_STATUS* status, isc_tr_handle* tr,
                                            isc_stmt_handle* stmt, unsigned short dialect,
                                            XSQLDA* inSqlda, unsigned short rowCount,
                                            XSQLVAR* batchVars, ISC_ULONG* rowsAffected) = 0;
  // Meant to be called from another thread than the one whose operation is running on `db`, so
  // `status` must not be the vector that the running call uses.
  virtual ISC_STATUS fb_cancel_operation(ISC_STATUS* status, isc_db_handle* db,
                                         ISC_USHORT option) = 0;
  virtual ISC_STATUS isc_service_attach(ISC_STATUS* status, unsigned short nameLength,
                                        const ISC_SCHAR* name, isc_svc_handle* service,
                                        unsigned short spbLength, const ISC_SCHAR* spb) = 0;
  virtual ISC_STATUS isc_service_detach(ISC_STATUS* status, isc_svc_handle* service) = 0;
  // `send` carries options for the query itself, while `request` lists the items wanted back in
  // `buffer`.
  virtual ISC_STATUS isc_service_query(ISC_STATUS* status, isc_svc_handle* service,
                                       isc_resv_handle* reserved, unsigned short sendLength,
                                       const ISC_SCHAR* send, unsigned short requestLength,
                                       const ISC_SCHAR* request, unsigned short bufferLength,
                                       ISC_SCHAR* buffer) = 0;
  // Returns once the task has been started, not when it is finished; its output and progress are
  // fetched with isc_service_query.
  virtual ISC_STATUS isc_service_start(ISC_STATUS* status, isc_svc_handle* service,
                                       isc_resv_handle* reserved, unsigned short spbLength,
                                       const ISC_SCHAR* spb) = 0;
  virtual void isc_get_client_version(ISC_SCHAR* buffer) = 0;
  virtual int isc_get_client_major_version() = 0;
  virtual int isc_get_client_minor_version() = 0;
  virtual ISC_INT64 isc_portable_integer(const ISC_UCHAR* buffer, short length) = 0;

  virtual void UnloadClientLibrary() = 0;
};

// The value of an information item (database, transaction or statement
// information) that starts at `item`: a 16-bit length behind the item byte,
// then that many bytes, both low byte first.
inline Integer InfoItemValue(IIBClientLibrary* library, const char* item) {
  // `item` must stand on an item that has a length, not on an end or truncation marker, because
  // the two bytes behind it are read unconditionally. For an item byte followed by 04 00 2C 01 00
  // 00, the length is 4.
  short length = static_cast<short>(library->isc_vax_integer(item + 1, 2));
  // The value starts after the item byte and the two length bytes; in that example 2C 01 00 00
  // yields 300, and the next item would begin at `item` + 7.
  return library->isc_vax_integer(item + 3, length);
}

// The library object for `name` (compared case-sensitively), loaded on the
// first request. Raises Exception("Can't load library %s ") when the file
// cannot be loaded and EOSError when a mandatory entry point is missing.
IIBClientLibrary* GetClientLibrary(const AnsiString& name);
