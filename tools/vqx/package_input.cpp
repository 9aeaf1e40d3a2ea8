/*
 * Opens a package for the commands, holds back a document that its settings protect, and carries
 * text between the terminal and the package's Windows set. Typed names and passwords are converted
 * on the way in by TypedToWindows1252; package text goes out through Printable and page text
 * through TerminalText. Refusals are raised as base::Exception, while prompts and warnings go to
 * stderr, apart from a command's standard output.
 */
#include "tools/vqx/package_input.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <termios.h>
#include <unistd.h>

#include "base/exception.h"
#include "base/utf8.h"
#include "base/windows1252.h"
#include "package/member_path.h"

namespace vqx::tool {

int32_t KeyOption(const Args& args)
{
    return static_cast<int32_t>(
        args.Number("--key", package::kDefaultPackageKey, 0, std::numeric_limits<int32_t>::max()));
}

package::PackageForm OpenPackageFile(package::Package& pkg, const std::string& path)
{
    package::PackageForm form = package::DetectPackageForm(path);
    pkg.Open(path, form.Embedded, [](const std::string& message) {
        std::fprintf(stderr, "vqx: warning: %s\n", message.c_str());
    });
    return form;
}

namespace {

// Asks on the terminal with echo off; nothing when standard input is no terminal or ends.
std::optional<std::string> AskOnTerminal(const char* prompt)
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    termios saved{};
    // Where the terminal's modes cannot be read, quiet stays false, nothing is changed or
    // restored, and the line is read as the terminal stands. TCSAFLUSH also drops input typed
    // before the prompt.
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    std::string line;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
    // Input that ends after some characters still counts as an answer, and a bare Enter gives an
    // empty text, not nothing.
    if (c == EOF && line.empty())
        return std::nullopt;
    return line;
}

}  // namespace

void RequirePassword(const Args& args, const package::DocSettings& settings)
{
    if (settings.Password.empty())
        return;
    // The comparison is the viewer's: same length and characters, case-sensitive, in the Windows set.
    auto matches = [&settings](const std::string& typed) { return TypedToWindows1252(typed) == settings.Password; };
    if (args.Has("--password")) {
        if (!matches(args.Value("--password")))
            throw base::Exception("Invalid password");
        return;
    }
    const char* prompt = "Please enter the password for this file: ";
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<std::string> typed = AskOnTerminal(prompt);
        if (!typed) {
            // Without an answer to the first prompt the message names the option; after a wrong
            // try it is the plain refusal below.
            if (attempt > 0)
                break;
            throw base::Exception("the document is protected by a password; give it with --password PW");
        }
        if (matches(*typed))
            return;
        prompt = "Invalid password.  Please try again: ";
    }
    throw base::Exception("Invalid password");
}

void RequirePermission(const std::string& path, const package::DocSettings& settings, Permission what)
{
    if (what == Permission::Print && !settings.CanPrint())
        throw base::Exception("the author of " + path + " does not allow it to be printed");
    if (what == Permission::Copy && !settings.CanCopy())
        throw base::Exception("the author of " + path + " does not allow its text to be copied");
}

std::string TypedToWindows1252(const std::string& typed)
{
    // One character outside the set leaves the whole text unconverted: é typed as C3 A9 becomes
    // E9, but a name that also holds Ω keeps all its UTF-8 bytes.
    return base::Utf8ToWindows1252Exactly(typed).value_or(typed);
}

std::string Printable(std::string_view windows1252)
{
    std::string out;
    for (char ch : windows1252) {
        // Where char is signed, E9 would be negative and pass for a control character below 32.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || base::IsUnassignedWindows1252(c)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            base::AppendUtf8(out, base::Windows1252ToUnicode(c));
        }
    }
    return out;
}

std::string TerminalText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t c = base::NextChar(text, i);
        if ((c < 32 && c != '\n') || (c >= 0x7F && c < 0xA0)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
            out += escape;
        } else if (i - start > 1 || c < 0x80) {
            // ASCII and characters of several bytes are copied as they stand; a lone byte such as
            // E9 falls to the last branch and goes out as C3 A9.
            out.append(text, start, i - start);
        } else {
            base::AppendUtf8(out, c);
        }
    }
    return out;
}

}  // namespace vqx::tool
