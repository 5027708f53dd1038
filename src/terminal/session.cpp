#include "terminal/session.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "platform/process.hpp"
#include "terminal/shells.hpp"
#include "terminal/utf8_cut.hpp"

namespace tavro {

void TerminalSession::end(std::chrono::milliseconds grace) {
    child.end_session(grace);
    if (input) input->close();
    wake.reset();
    master.reset();
    child.release();
}

TerminalSession::~TerminalSession() {
    child.hang_up();
    if (input) input->close();
    wake.reset();
    master.reset();
    child.release();
}

}  // namespace tavro

namespace tavro::terminal {

namespace {

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// No other character lower-cases to a letter of the suffixes looked for, so ASCII folding
// decides like the full mapping.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !utf8_valid(value)) return std::nullopt;
    return std::string(value);
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void set_var(std::vector<std::string>& env, std::string_view name, std::string_view value) {
    std::erase_if(env, [&](const std::string& e) { return e.size() > name.size() && e.starts_with(name) && e[name.size()] == '='; });
    env.push_back(std::string(name) + "=" + std::string(value));
}

}  // namespace

pty::Size clamp_size(std::uint16_t rows, std::uint16_t cols) {
    return {std::max<std::uint16_t>(rows, 2), std::max<std::uint16_t>(cols, 10)};
}

pty::Size spawn_size(std::optional<std::uint16_t> rows, std::optional<std::uint16_t> cols) {
    return clamp_size(rows.value_or(30), cols.value_or(100));
}

std::string chosen_program(const std::optional<std::string>& shell) {
    if (shell && !shell->empty()) return *shell;
    return default_shell();
}

std::optional<std::string> shell_argument(std::string_view program) {
    const std::string lower = ascii_lower(program);
    if (ends_with(lower, "powershell.exe") || ends_with(lower, "pwsh.exe")) return "-NoLogo";
    if (ends_with(lower, "cmd.exe")) return "/k";
    return std::nullopt;
}

std::optional<std::string> working_folder(const std::optional<std::string>& cwd) {
    if (cwd && is_folder(*cwd)) return *cwd;
    if (auto profile = env_text("USERPROFILE")) return profile;
    return env_text("HOME");
}

std::vector<std::string> shell_environment() {
    auto env = pty::default_environment();
    set_var(env, "TERM", "xterm-256color");
    set_var(env, "COLORTERM", "truecolor");
    set_var(env, "TERM_PROGRAM", "TavroTerminal");
    return env;
}

weft::Result<weft::Json> pty_spawn_session(EventSink sink, TerminalState& state, const std::optional<std::string>& shell,
                                           const std::optional<std::string>& cwd, std::optional<std::uint16_t> cols,
                                           std::optional<std::uint16_t> rows) {
    const pty::Size size = spawn_size(rows, cols);
    const std::string program = chosen_program(shell);
    pty::Command command;
    command.program = program;
    if (auto arg = shell_argument(program)) command.args.push_back(std::move(*arg));
    command.cwd = working_folder(cwd);
    command.env = shell_environment();

    auto started = pty::start(size, command);
    if (!started) return weft::fail(std::move(started).error());
    pty::Fd master = std::move(started->master);
    pty::Child child = std::move(started->child);
    pty::Fd output, writer, wake_read, wake_write;
    // Whatever was opened goes in this order; the shell is not killed, it loses its terminal.
    auto give_up = [&](std::string error) -> weft::Result<weft::Json> {
        writer.reset();
        output.reset();
        wake_read.reset();
        wake_write.reset();
        child.release();
        master.reset();
        return weft::fail(std::move(error));
    };

    auto out = pty::duplicate(master);
    if (!out) return give_up(std::move(out).error());
    output = std::move(*out);
    auto in = pty::duplicate(master);
    if (!in) return give_up(std::move(in).error());
    writer = std::move(*in);
    auto wake = pty::wake_pipe();
    if (!wake) return give_up(std::move(wake).error());
    wake_read = std::move(wake->first);
    wake_write = std::move(wake->second);

    std::uint32_t id = 0;
    std::shared_ptr<TerminalSession> session;
    {
        auto held = state.lock();
        if (!held) return give_up(std::move(held).error());
        try {
            session = std::make_shared<TerminalSession>();
            id = (*held)->next_id + 1;
            (*held)->sessions.emplace(id, session);
            (*held)->next_id = id;
        } catch (const std::bad_alloc&) {
            (*held).poison();
            session.reset();
            return give_up(platform::os_error_text(ENOMEM));
        }
        session->master = std::move(master);
        session->input = std::make_unique<InputQueue>(std::move(writer));
        session->child = std::move(child);
        session->wake = std::move(wake_write);
    }

    if (auto reader = start_reader(id, std::move(output), std::move(wake_read), std::move(sink)); !reader) {
        // A session without its reader would never report; it goes again.
        auto held = state.lock();
        if (held) (*held)->sessions.erase(id);
        session->end();
        return weft::fail(std::move(reader).error());
    }
    return weft::Json{{"id", id}, {"shell", program}};
}

void pty_write(TerminalState& state, std::uint32_t id, std::string data, InputQueue::Done done) {
    std::shared_ptr<TerminalSession> session;
    {
        auto held = state.lock();
        if (!held) return done(weft::fail(std::move(held).error()));
        auto it = (*held)->sessions.find(id);
        if (it == (*held)->sessions.end()) return done(weft::fail(std::string(kNoSuchTerminal)));
        session = it->second;
    }
    // Written as given; a descriptor has nothing to flush. A session killed meanwhile fails the
    // write with "no such terminal".
    session->input->write(std::move(data), std::move(done));
}

weft::Status pty_resize_session(TerminalState& state, std::uint32_t id, std::uint16_t cols, std::uint16_t rows) {
    auto held = state.lock();
    if (!held) return weft::fail(std::move(held).error());
    auto it = (*held)->sessions.find(id);
    if (it == (*held)->sessions.end()) return weft::fail(std::string(kNoSuchTerminal));
    return pty::resize(it->second->master, clamp_size(rows, cols));
}

weft::Status pty_kill(TerminalState& state, std::uint32_t id) {
    std::shared_ptr<TerminalSession> session;
    {
        auto held = state.lock();
        if (!held) return weft::fail(std::move(held).error());
        auto node = (*held)->sessions.extract(id);
        if (node.empty()) return {};
        session = std::move(node.mapped());
    }
    // Out of the table at once; the grace for the session's processes holds no other command up.
    session->end();
    return {};
}

}  // namespace tavro::terminal
