// A program for the tests that connects with blob swap files on, which starts
// the check of the stale swap files, and ends at once while the check runs.
//
//   blobswap_exit <connection string> <user> <password> <swap folder>
//     prints "connected" once the connection is open, then ends (0).
#include <cstdio>
#include <memory>

#include "db/client/TRMBlobSwap.h"
#include "db/client/TRMDatabase.h"

namespace {

struct TSwapFolder : IBlobSwapSettings {
  explicit TSwapFolder(AnsiString path) : Path(std::move(path)) {}
  AnsiString Path;
  AnsiString SwapPath() const override { return Path; }
  Integer MinSizeToSwap() const override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: blobswap_exit <connection string> <user> <password> <swap folder>\n",
               stderr);
    return 2;
  }
  TTRMDatabase database;
  database.DBParams()->SetText(AnsiString("user_name=") + argv[2] + "\npassword=" + argv[3] +
                               "\nlc_ctype=WIN1251");
  database.SetSQLDialect(3);
  database.SynchronizeTime = false;
  database.SetDBName(argv[1]);
  database.SetBlobSwapSettings(std::make_unique<TSwapFolder>(argv[4]));
  database.Open();
  std::puts("connected");
  std::fflush(stdout);
  return 0;
}
