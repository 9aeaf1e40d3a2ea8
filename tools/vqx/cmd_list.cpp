// vqx list PKG [--long]: the members in directory order, with their sizes, method and lock.
#include <cstdio>
#include <string>

#include "base/exception.h"
#include "compress/item_header.h"
#include "package/package.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/package_input.h"

namespace vqx::tool {

// Falls back to the number behind a "#" when CompressIdOf gives an empty string, so a value of 9
// without an identifier would show as "#9".
static std::string MethodName(compress::CompressionMethod method)
{
    const std::string id = compress::CompressIdOf(method);
    if (!id.empty())
        return id;
    char ordinal[8];  // a method byte without an identifier
    std::snprintf(ordinal, sizeof ordinal, "#%d", static_cast<int>(method));
    return ordinal;
}

// Any value besides 0 and kLockedWithKey is shown as its number, so an unexpected lock state stays
// visible in the listing.
static std::string LockName(int32_t locked)
{
    if (locked == 0)
        return "no";
    if (locked == compress::ItemHeader::kLockedWithKey)
        return "yes";
    return std::to_string(locked);
}

// Unpacks a DOS stamp, date in the high word and time in the low: 0x5A2163C0 gives 2025-01-01
// 12:30. The low five bits, which count two-second steps, are dropped. Nothing is range-checked,
// so a stamp of 0 prints as 1980-00-00 00:00.
static std::string StampText(uint32_t stamp)
{
    const unsigned date = stamp >> 16, time = stamp & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                  time >> 11, (time >> 5) & 63);
    return text;
}

int RunList(const CommandArgs& words)
{
    Args args(words, {"--key"}, {"--long"});
    args.ExpectPositional(1, 1);
    const bool longForm = args.Has("--long");
    package::Package pkg;
    pkg.PackageKey = KeyOption(args);
    OpenPackageFile(pkg, args.Positional()[0]);

    // The widths here must match those of the row formats in the loop, or the columns drift apart.
    if (longForm)
        std::printf("%10s %10s %-6s %-6s %6s  %-16s %10s %10s  %s\n", "Size", "Stored", "Method", "Locked", "Ratio",
                    "Date", "Offset", "CheckSum", "Name");
    else
        std::printf("%10s %10s %-6s %-6s %6s  %s\n", "Size", "Stored", "Method", "Locked", "Ratio", "Name");

    int failed = 0;
    int64_t totalFull = 0, totalStored = 0;
    const auto& names = pkg.MemberNames();
    std::string storedName;
    for (size_t i = 0; i < names.Count(); ++i) {
        // This form is for display only; the comparison with the stored name below uses the raw
        // names[i].
        const std::string name = Printable(names[i]);
        package::MemberRecord r;
        // Caught per member, so one unreadable record costs its own row and the listing goes on.
        try {
            r = pkg.ReadMemberRecord(i, &storedName);
        } catch (const base::Exception& e) {
            std::fprintf(stderr, "vqx list: %s: %s\n", name.c_str(), e.what());
            ++failed;
            continue;
        }
        // A record of another name: the directory points at the wrong place, and the sizes shown would
        // be another member's.
        if (storedName != names[i]) {
            std::fprintf(stderr, "vqx list: %s: its record is named \"%s\"\n", name.c_str(),
                         Printable(storedName).c_str());
            ++failed;
            continue;
        }
        // Reached only by members that get a row, so the totals leave out the failed ones.
        totalFull += r.FullSize;
        totalStored += r.CompressedSize;
        // An empty member keeps the "-", which also avoids dividing by zero; 250 bytes stored for
        // 1000 shows as 25%.
        char ratio[16] = "-";
        if (r.FullSize > 0)
            std::snprintf(ratio, sizeof ratio, "%.0f%%", 100.0 * r.CompressedSize / r.FullSize);
        if (longForm)
            std::printf("%10d %10d %-6s %-6s %6s  %-16s %10d 0x%08X  %s\n", r.FullSize, r.CompressedSize,
                        MethodName(r.Method).c_str(), LockName(r.Locked).c_str(), ratio, StampText(r.FileStamp).c_str(),
                        names.ObjectAt(i), r.CheckSum, name.c_str());
        else
            std::printf("%10d %10d %-6s %-6s %6s  %s\n", r.FullSize, r.CompressedSize, MethodName(r.Method).c_str(),
                        LockName(r.Locked).c_str(), ratio, name.c_str());
    }
    // The count is of all directory names, failed ones included, unlike the byte totals.
    std::printf("%zu members, %lld bytes, %lld stored\n", names.Count(), static_cast<long long>(totalFull),
                static_cast<long long>(totalStored));
    return failed ? 1 : 0;
}

}  // namespace vqx::tool
