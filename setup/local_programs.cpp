/*
 * Starts programs detached and sends one-line requests to running programs over a per-user Unix
 * socket. LaunchProgram runs an executable file directly, or hands a readable one to xdg-open,
 * through a double fork whose middle process exits at once. A close-on-exec pipe lets the
 * grandchild report a failed chdir or exec. SendProgramRequest connects to the path
 * ProgramRequestSocket derives from the title and writes the line with a trailing newline.
 */
#include "setup/local_programs.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"

namespace kelo {

bool LaunchProgram(const std::string& path, const std::vector<std::string>& args, const std::string& workingFolder) {
  std::vector<std::string> argv;
  // Executable files run with the given arguments; files that are only readable go to xdg-open,
  // and the arguments are then not passed.
  if (::access(path.c_str(), X_OK) == 0) {
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
  } else if (::access(path.c_str(), R_OK) == 0) {
    argv = {"xdg-open", path};
  } else {
    return Fail(errno == ENOENT ? ecFileNotFound : ecSystem, errno,
                "cannot start \"" + path + "\": " + std::strerror(errno));
  }
  std::vector<char*> cargv;
  // The pointers point into argv's strings, so argv must outlive the exec below; the list ends
  // with the null entry execvp needs.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  // The child reports a failed exec through a pipe that a successful exec closes.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return Fail(ecSystem, errno, "cannot start \"" + path + "\"");
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return Fail(ecSystem, errno, "cannot start \"" + path + "\"");
  }
  if (child == 0) {
    // The middle process ends at once, so that the program is nobody's child
    // here and leaves no zombie behind.
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    int error = 0;
    if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) error = errno;
    if (error == 0) {
      ::execvp(cargv[0], cargv.data());
      error = errno;
    }
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  ::waitpid(child, nullptr, 0);
  int error = 0;
  // Waiting for the middle process does not wait for the program. The read then blocks until the
  // grandchild's write end closes: it returns 0 after a successful exec (close-on-exec), and the
  // whole errno value after a failure.
  ssize_t n = ::read(report[0], &error, sizeof error);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error))
    return Fail(ecSystem, error, "cannot start \"" + path + "\": " + std::strerror(error));
  return true;
}

std::string ProgramRequestSocket(const std::string& title) {
  std::string name;
  for (char c : title) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // For title "Kelo Calendar", uid 1000 and no TMPDIR this gives "/tmp/Kelo_Calendar-1000"; a
  // TMPDIR of "/var/tmp/" first loses its trailing slash.
  return folder + "/" + name + "-" + std::to_string(::getuid());
}

bool SendProgramRequest(const std::string& title, const std::string& line) {
  std::string path = ProgramRequestSocket(title);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminating null must both fit in sun_path, and the copy below includes the
  // null.
  if (path.size() >= sizeof address.sun_path) return Fail(ecGeneral, 0, "the request socket's path is too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(ecSystem, errno, "cannot make a socket");
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (ok) {
    std::string request = line + "\n";
    // MSG_NOSIGNAL turns a peer that has closed into a failed send instead of a SIGPIPE; a short
    // send also counts as failure.
    ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  }
  ::close(fd);
  if (!ok) return Fail(ecGeneral, 0, "no program titled \"" + title + "\" is running");
  return true;
}

}  // namespace kelo
