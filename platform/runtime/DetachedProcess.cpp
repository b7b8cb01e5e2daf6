#include "platform/runtime/DetachedProcess.h"

#include <QByteArray>

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The spawn's attributes and file actions, released however the start ends.
class TSpawnSetup {
 public:
  TSpawnSetup() {
    posix_spawnattr_init(&FAttributes);
    posix_spawn_file_actions_init(&FActions);
  }
  ~TSpawnSetup() {
    posix_spawn_file_actions_destroy(&FActions);
    posix_spawnattr_destroy(&FAttributes);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  // A session of its own, no signal blocked or ignored, and nothing open
  // but the standard descriptors. Zero or the error number.
  int Prepare(const QByteArray& workingDirectory) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int result = posix_spawnattr_setflags(
        &FAttributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (result == 0)
      result = posix_spawnattr_setsigmask(&FAttributes, &none);
    if (result == 0)
      result = posix_spawnattr_setsigdefault(&FAttributes, &all);
    if (result == 0)
      result = posix_spawn_file_actions_addclosefrom_np(&FActions, 3);
    if (result == 0 && !workingDirectory.isEmpty())
      result = posix_spawn_file_actions_addchdir_np(&FActions, workingDirectory.constData());
    return result;
  }

  const posix_spawnattr_t* Attributes() const { return &FAttributes; }
  const posix_spawn_file_actions_t* Actions() const { return &FActions; }

 private:
  posix_spawnattr_t FAttributes;
  posix_spawn_file_actions_t FActions;
};

// The child is ours until it ends; a thread of its own collects it then,
// so that no finished child stays behind as a zombie.
void CollectWhenEnded(pid_t child) {
  std::thread([child] {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

bool StartDetachedProcess(const QString& program, const QStringList& arguments,
                          const QString& workingDirectory, QString& error) {
  std::vector<QByteArray> words{program.toLocal8Bit()};
  for (const QString& argument : arguments)
    words.push_back(argument.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  TSpawnSetup setup;
  int result = setup.Prepare(workingDirectory.toLocal8Bit());
  pid_t child = 0;
  if (result == 0)
    result =
        ::posix_spawnp(&child, argv[0], setup.Actions(), setup.Attributes(), argv.data(), environ);
  if (result != 0) {
    error = qt_error_string(result);
    return false;
  }
  CollectWhenEnded(child);
  return true;
}
