// vqx info PKG: the settings of a document in readable form. The password itself is never shown.
#include <cstdio>

#include "package/package.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/package_input.h"

namespace vqx::tool {

// Only --key is declared, so --password is an unknown option here, and RequirePassword is not
// called before the settings are printed.
int RunInfo(const CommandArgs& words)
{
    Args args(words, {"--key"}, {});
    args.ExpectPositional(1, 1);
    package::Package pkg;
    // Set before opening, since OpenPackageFile gets the key through pkg.
    pkg.PackageKey = KeyOption(args);
    const std::string& path = args.Positional()[0];
    const package::PackageForm form = OpenPackageFile(pkg, path);
    const package::DocSettings& s = pkg.Settings;

    // Text from the package goes through Printable before it is printed. Labels are padded to 18
    // columns; the longest, AskPasswordAtOpen, has 17 characters, so all values start in one
    // column. A label over 18 would push its value to the right.
    auto text = [](const char* name, const std::string& value) {
        std::printf("%-18s %s\n", name, Printable(value).c_str());
    };
    auto flag = [](const char* name, bool value) { std::printf("%-18s %s\n", name, value ? "yes" : "no"); };

    // The offset is printed for the embedded form alone.
    if (form.Embedded)
        std::printf("%-18s appended to an executable at file offset %d\n", "Form", form.PackageOffset);
    else
        std::printf("%-18s separate package file\n", "Form");
    text("Signature", s.Signature);
    // The cast gives %u the unsigned int it expects, whatever integer type the field has.
    std::printf("%-18s %u\n", "FormatVersion", static_cast<unsigned>(s.FormatVersion));
    std::printf("%-18s %d\n", "DirectoryPos", s.DirectoryPos);
    // Counted from the member names, not read from a settings field.
    std::printf("%-18s %zu\n", "Members", pkg.MemberNames().Count());
    text("BaseFolder", s.BaseFolder);
    text("HomePage", s.HomePage);
    text("LogoFile", s.LogoFile);
    text("AuthorURL", s.AuthorURL);
    text("AuthorPage", s.AuthorPage);
    text("HelpPage", s.HelpPage);
    // An empty Password counts as not set.
    std::printf("%-18s %s\n", "Password", s.Password.empty() ? "not set" : "set");
    flag("AskPasswordAtOpen", s.AskPasswordAtOpen);
    flag("Restrict", s.Restrict);
    flag("NoCopy", s.NoCopy);
    flag("NoPrint", s.NoPrint);
    flag("StartMaximized", s.StartMaximized);
    flag("Borderless", s.Borderless);
    flag("CacheImages", s.CacheImages);
    flag("ShowMenu", s.ShowMenu);
    flag("ShowExitButton", s.ShowExitButton);
    flag("ShowBack", s.ShowBack);
    flag("ShowForward", s.ShowForward);
    flag("ShowHome", s.ShowHome);
    flag("ShowRefresh", s.ShowRefresh);
    flag("ShowPrint", s.ShowPrint);
    flag("ShowFont", s.ShowFont);
    return 0;
}

}  // namespace vqx::tool
