/*
 * Finds the PDF renderer beside the running executable and runs it as a child process, with a pipe
 * each for its input, output and error text. One poll loop feeds the page in and collects both
 * streams until they end or fail; only then is the child waited for and its exit status judged.
 * Pipe ends belong to descriptor objects, so an early return closes whatever was already open.
 */
#include "cli/report_renderer.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// Closes its descriptor once, when it goes out of scope.
class RendererDescriptor {
 public:
  RendererDescriptor() = default;
  ~RendererDescriptor() { reset(); }
  RendererDescriptor(const RendererDescriptor&) = delete;
  RendererDescriptor& operator=(const RendererDescriptor&) = delete;
  int get() const { return fd_; }
  void adopt(int fd) {
    reset();
    fd_ = fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct RendererPipe {
  RendererDescriptor read;
  RendererDescriptor write;
};

bool open_renderer_pipe(RendererPipe& pipe) {
  int fds[2];
  // Close-on-exec keeps the parent's ends out of the child: holding a copy of its own input's
  // write end, it would never see that input end. The copies that dup2 makes on descriptors 0, 1
  // and 2 do not carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.adopt(fds[0]);
  pipe.write.adopt(fds[1]);
  return true;
}

std::string renderer_system_error(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

Result<std::string> report_renderer_path() {
  std::array<char, PATH_MAX> own{};
  // readlink adds no terminator, so the path is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", own.data(), own.size() - 1);
  if (length <= 0) return Failure{renderer_system_error("cannot find flowtool-cli's own location")};
  std::string path(own.data(), static_cast<std::size_t>(length));
  // The slash is kept: "/opt/bin/flowtool-cli" gives "/opt/bin/" followed by the renderer's
  // relative path.
  path = path.substr(0, path.rfind('/') + 1) + FLOWTOOL_REPORT_RENDERER;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK))
    return Failure{"the report's PDF renderer " + path + " is missing or cannot be run"};
  return path;
}

Result<std::string> render_report_pdf(const std::string& renderer, const std::string& html) {
  RendererPipe input;
  RendererPipe output;
  RendererPipe errors;
  if (!open_renderer_pipe(input) || !open_renderer_pipe(output) || !open_renderer_pipe(errors))
    return Failure{renderer_system_error("cannot start the report's PDF renderer")};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors.write.get(), STDERR_FILENO);
  std::string name = "flowtool-report-pdf";
  char* arguments[] = {name.data(), nullptr};
  pid_t child = -1;
  const int spawned =
      ::posix_spawn(&child, renderer.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return Failure{"cannot start " + renderer + ": " + std::strerror(spawned)};
  // The parent's copies of the child's ends have to go before the loop: while the parent itself
  // held a write end, the matching read would never report end of file.
  input.read.reset();
  output.write.reset();
  errors.write.reset();
  // Never blocked on a write: a page longer than the pipe holds goes in
  // piece by piece, between reads of the PDF.
  ::fcntl(input.write.get(), F_SETFL, ::fcntl(input.write.get(), F_GETFL) | O_NONBLOCK);

  // The page goes in while the PDF comes out, so that neither side waits on
  // a full pipe.
  std::string pdf;
  std::string messages;
  std::size_t written = 0;
  // With nothing to write, closing the pipe at once tells the child that its input has ended.
  if (html.empty()) input.write.reset();
  while (output.read.get() >= 0 || errors.read.get() >= 0) {
    // poll skips an entry whose descriptor is negative and clears its revents, so a closed pipe
    // drops out without rebuilding the array.
    std::array<pollfd, 3> watched{{{input.write.get(), POLLOUT, 0},
                                   {output.read.get(), POLLIN, 0},
                                   {errors.read.get(), POLLIN, 0}}};
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[0].revents & (POLLOUT | POLLERR | POLLHUP)) {
      const ssize_t sent = ::write(input.write.get(), html.data() + written, html.size() - written);
      if (sent > 0) written += static_cast<std::size_t>(sent);
      // Closing marks the end of the page for the child. EAGAIN and EINTR keep the pipe open, and
      // `written` lets the next round resume at the first unsent byte.
      if ((sent < 0 && errno != EAGAIN && errno != EINTR) || written == html.size())
        input.write.reset();
    }
    const auto drain = [](RendererDescriptor& from, short events, std::string& into) {
      if (!(events & (POLLIN | POLLERR | POLLHUP))) return;
      std::array<char, 65536> buffer;
      const ssize_t got = ::read(from.get(), buffer.data(), buffer.size());
      if (got > 0)
        into.append(buffer.data(), static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR)
        from.reset();
    };
    drain(output.read, watched[1].revents, pdf);
    drain(errors.read, watched[2].revents, messages);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  while (!messages.empty() && messages.back() == '\n') messages.pop_back();
  // An empty PDF counts as a failure even when the exit code is 0.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || pdf.empty())
    return Failure{"the report's PDF renderer failed" +
                   (messages.empty() ? std::string() : ": " + messages)};
  return pdf;
}
