/*
 * Starts the host in a child process, collects what it prints and how it ended, and builds the
 * texts and exit statuses that tests compare with that. RunHost forks, applies the requested
 * limits and user in the child, then drains stderr and stdout through pipes before it reaps the
 * child. The remaining functions are independent of a run and only compute expected values.
 */
#include "host_run.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "messages.h"

using marovel::Message;
using marovel::MessageText;

namespace {

// Reads until end of file, which comes only once every write end of the pipe is closed. An
// interrupted read is retried; another error returns the bytes gathered so far.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got > 0)
      bytes.append(buffer, static_cast<size_t>(got));
    else if (errno != EINTR)
      break;
  }
  return bytes;
}

}  // namespace

HostRun RunHost(const HostOptions& options) {
  // Pipes, not files: a file size limit for the child must not cut its output.
  // stdout is read after stderr: it is never more than the usage, far less
  // than a pipe holds.
  int errorPipe[2], outputPipe[2];
  if (pipe(errorPipe) != 0) return {};
  if (pipe(outputPipe) != 0) {
    close(errorPipe[0]);
    close(errorPipe[1]);
    return {};
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(errorPipe[1], STDERR_FILENO);
    dup2(outputPipe[1], STDOUT_FILENO);
    close(outputPipe[0]);
    close(outputPipe[1]);
    close(errorPipe[0]);
    close(errorPipe[1]);
    if (options.fileSizeLimit >= 0) {
      // Past the limit a write fails with EFBIG instead of killing the host.
      signal(SIGXFSZ, SIG_IGN);
      // The limit and the ignored signal both survive execv, so they hold for the host.
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.addressSpaceLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit), static_cast<rlim_t>(options.addressSpaceLimit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    // The group changes first: after setuid the process may no longer have the right to change it.
    if (options.user >= 0 && (setgid(static_cast<gid_t>(options.user)) != 0 ||
                              setuid(static_cast<uid_t>(options.user)) != 0))
      _exit(126);
    std::vector<char*> argv{const_cast<char*>(MAROVEL_HOST_PATH)};
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  // While the parent held these write ends, ReadAll would never see end of file.
  close(errorPipe[1]);
  close(outputPipe[1]);
  if (child > 0 && options.killAfterMicroseconds >= 0) {
    usleep(static_cast<useconds_t>(options.killAfterMicroseconds));
    kill(child, SIGKILL);
  }
  HostRun run;
  run.errorOutput = ReadAll(errorPipe[0]);
  run.output = ReadAll(outputPipe[0]);
  close(errorPipe[0]);
  close(outputPipe[0]);
  int status = 0;
  rusage usage{};
  // A child ended by a signal, or a failed fork, leaves exitStatus at -1.
  if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.peakMemoryKiB = usage.ru_maxrss;
  return run;
}

std::string WarningLine(int messageNumber) {
  return "Marovel: " + std::string(MessageText(static_cast<Message>(messageNumber))) + "\n";
}

int ExitStatusAfter(const std::vector<int>& warnings) {
  if (warnings.empty()) return 0;
  // Message 9 wins wherever it stands: {5, 9} gives 3, {5} gives 1.
  for (int number : warnings) {
    if (number == 9) return 3;
  }
  return 1;
}

std::string SummaryLine(size_t written, const std::string& folder, size_t unchanged, size_t removed) {
  return "wrote " + std::to_string(written) + (written == 1 ? " playlist" : " playlists") + ", " +
         std::to_string(unchanged) + " unchanged, removed " + std::to_string(removed) +
         (folder.empty() ? "" : ", in " + folder) + "\n";
}
