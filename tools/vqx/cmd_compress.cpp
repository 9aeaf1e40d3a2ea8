// vqx compress: one file into one compressed item, as the authoring side writes them.
#include <cstdio>
#include <string>
#include <vector>

#include "base/stream.h"
#include "compress/expander.h"
#include "compress/lh5_encoder.h"
#include "tools/vqx/args.h"
#include "tools/vqx/commands.h"

namespace vqx::tool {

// All options are checked before a file is opened, so a usage error leaves an existing output
// untouched.
int RunCompress(const CommandArgs& words)
{
    Args args(words, {"-o", "--output", "--method", "--key"}, {});
    args.ExpectPositional(1, 1);
    const std::string input = args.Positional()[0];
    // When both are given -o wins, even with an empty value, which is then refused below.
    const std::string output = args.Has("-o") ? args.Value("-o") : args.Value("--output");
    if (output.empty())
        throw UsageError("the output item is missing (-o ITEM)");
    const std::string methodName = args.Value("--method", "LH5");
    compress::CompressionMethod method;
    // All upper or all lower case is accepted; Lh5 is a usage error.
    if (methodName == "LH5" || methodName == "lh5")
        method = compress::CompressionMethod::coLZH5;
    else if (methodName == "NON" || methodName == "non")
        method = compress::CompressionMethod::coNone;
    else
        throw UsageError("option --method needs LH5 or NON, not \"" + methodName + "\"");
    // The range from 0 to INT32_MAX makes the cast lossless.
    const auto key = static_cast<int32_t>(args.Number("--key", 0, 0, INT32_MAX));

    std::vector<uint8_t> data;
    {
        // The block ends the input stream before the output is created.
        base::FileStream file(input, base::FileMode::OpenRead);
        const int64_t size = file.Size();
        // Checked before the resize, so an oversized input is turned away without allocating for
        // it; exactly kMaxExpandedSize bytes still pass.
        if (size > compress::kMaxExpandedSize) {
            std::fprintf(stderr, "vqx compress: %s is too large: %lld bytes, an item holds at most %d\n",
                         input.c_str(), static_cast<long long>(size), compress::kMaxExpandedSize);
            return 1;
        }
        data.resize(static_cast<size_t>(size));
        file.ReadBuffer(data.data(), data.size(), input.c_str());
    }

    // The whole item is made in memory first, so that a failure leaves no half-written file.
    base::MemoryStream item;
    compress::WriteItem(item, data.data(), data.size(), method, key);
    base::FileStream out(output, base::FileMode::Create);
    out.WriteBuffer(item.Memory(), item.Bytes().size());
    // An empty input is reported as LH5 whatever --method says. The second size is that of the
    // whole item, and the default key 0 prints no "locked".
    std::printf("%s: %zu bytes -> %zu bytes (%s%s)\n", input.c_str(), data.size(), item.Bytes().size(),
                data.empty() ? "LH5" : methodName == "NON" || methodName == "non" ? "NON" : "LH5",
                key > 0 ? ", locked" : "");
    return 0;
}

}  // namespace vqx::tool
