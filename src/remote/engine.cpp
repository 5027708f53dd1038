#include "remote/engine.hpp"

#include <cstdlib>
#include <system_error>
#include <vector>

#include <weft/json_text.hpp>

#include "base/text.hpp"
#include "platform/process.hpp"

namespace tavro::remote {

namespace {

namespace fs = std::filesystem;

bool names_regular_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);  // follows links
}

// An environment variable that is set and valid UTF-8.
std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    std::string text(value);
    if (lossy_utf8(text) != text) return std::nullopt;
    return text;
}

bool is_single_quote(char32_t c) { return c == U'\'' || (c >= 0x2018 && c <= 0x201B); }

}  // namespace

std::string engine_not_installed() { return "engine not installed"; }

std::optional<fs::path> find_rd_engine(const std::optional<fs::path>& program_dir) {
    std::vector<fs::path> candidates;
    if (program_dir && !program_dir->empty()) candidates.push_back(*program_dir / "engine" / "tavroremotedesktop.exe");
    for (const char* variable : {"ProgramFiles", "ProgramW6432"}) {
        if (auto base = env_text(variable)) {
            candidates.push_back(fs::path(*base) / "TavroRemoteDesktop" / "TavroRemoteDesktop.exe");
            candidates.push_back(fs::path(*base) / "TavroRemoteDesktop" / "tavroremotedesktop.exe");
        }
    }
    for (auto& candidate : candidates)
        if (names_regular_file(candidate)) return candidate;
    return std::nullopt;
}

weft::Result<std::string> run_rd_engine(const fs::path& engine, std::string_view flag) {
    platform::ProcessOptions options;
    options.no_console = true;
    options.empty_stdin = true;
    auto run = platform::run_capture({engine.string(), std::string(flag)}, options);
    if (!run) return weft::fail(std::move(run).error());
    return std::string(trim_ws(lossy_utf8(run->out)));
}

bool password_allowed(std::string_view password) {
    if (password.size() > 128) return false;
    // Only text: in broken UTF-8 a lead byte would hide the quote after it from the decoding below.
    if (lossy_utf8(password) != password) return false;
    std::size_t scalars = 0;
    for (std::size_t i = 0; i < password.size();) {
        const char32_t c = next_scalar(password, i);
        // A quote would end the script's quoted string; a control character has no place in it.
        if (c == U'"' || is_single_quote(c) || c < 0x20 || c == 0x7F) return false;
        ++scalars;
    }
    return scalars >= 8;
}

std::string ps_single_quoted(std::string_view text) {
    // Byte by byte, so no byte before a quote (an invalid sequence, say) can hide it.
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        if (text[i] == '\'') {
            out.append(2, '\'');
        } else if (text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 2]) >= 0x98 && static_cast<unsigned char>(text[i + 2]) <= 0x9B) {
            len = 3;  // U+2018 to U+201B
            out.append(text.substr(i, 3)).append(text.substr(i, 3));
        } else {
            out += text[i];
        }
        i += len;
    }
    return out;
}

std::string start_script(const fs::path& engine) {
    return "Start-Process -FilePath '" + ps_single_quoted(engine.string()) + "' -ArgumentList '" +
           std::string(kInstallService) + "' -Verb RunAs -WindowStyle Hidden";
}

std::string set_password_script(const fs::path& engine, std::string_view password) {
    // Start-Process joins its arguments with blanks: the password goes in double quotes so a blank
    // cannot split it, and trailing backslashes are doubled so they do not escape the closing quote.
    std::string quoted(password);
    std::size_t trailing = 0;
    while (trailing < quoted.size() && quoted[quoted.size() - 1 - trailing] == '\\') ++trailing;
    quoted.append(trailing, '\\');
    return "Start-Process -FilePath '" + ps_single_quoted(engine.string()) + "' -ArgumentList '" +
           std::string(kPassword) + "','\"" + quoted + "\"' -Verb RunAs -WindowStyle Hidden -Wait";
}

weft::Status run_elevated(const std::string& script) {
    platform::ProcessOptions options;
    options.no_console = true;
    auto ran = platform::run_and_wait({"powershell", "-NoProfile", "-NonInteractive", "-Command", script}, options);
    if (!ran) return weft::fail(std::move(ran).error());
    return {};
}

weft::Json engine_info(std::string_view output) {
    std::string_view line = "{}";
    for (std::string_view candidate : split_lines(output)) {
        const std::string_view rest = trim_ws(candidate);
        if (!rest.empty() && rest.front() == '{') {
            line = candidate;
            break;
        }
    }
    auto parsed = weft::parse_outside_json(line);
    weft::Json info = parsed ? std::move(*parsed) : weft::Json();
    if (!info.is_object()) info = weft::Json::object();
    info["installed"] = true;
    const auto service = info.find("service");
    if (service == info.end() || !(service->is_boolean() && service->get<bool>())) info["id"] = nullptr;
    return info;
}

}  // namespace tavro::remote
