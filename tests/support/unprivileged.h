// Running a piece of a test in a child process: one that an alarm may end, as a user
// whom permissions refuse, or with a limit on the size of the files it writes.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace lorvane::test {

// Runs `work` in a child process and hands back the text it returned, once the child
// has become `user` (when not 0) and entered `cwd` (when given). False when the child
// could not be run so, or ended otherwise (an alarm, a crash).
inline bool RunInChild(const std::function<std::string()>& work, std::string* out, uid_t user = 0,
                       const char* cwd = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(fds[0]);
    if (user != 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) {
      _exit(3);
    }
    if (cwd && chdir(cwd) != 0) _exit(4);
    std::string text = work();
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) _exit(5);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  out->clear();
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `work` in a child process in `tree` and hands back the text it returned. When the
// tests run as root, which passes every permission check, the child first becomes the
// user "nobody" and `tree` is handed to that user, so that folders without permissions
// really refuse. False when the child could not be run so.
inline bool RunUnprivileged(const std::filesystem::path& tree,
                            const std::function<std::string()>& work, std::string* out) {
  constexpr uid_t kNobody = 65534;
  bool asRoot = geteuid() == 0;
  if (asRoot) {
    if (chown(tree.c_str(), kNobody, kNobody) != 0) return false;
    for (const std::filesystem::directory_entry& e :
         std::filesystem::recursive_directory_iterator(tree)) {
      if (lchown(e.path().c_str(), kNobody, kNobody) != 0) return false;
    }
  }
  return RunInChild(work, out, asRoot ? kNobody : 0, tree.c_str());
}

// Inside such a child: every write that would take a file past `bytes` is cut short (the
// disk seems full), instead of ending the process.
inline bool LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace lorvane::test
