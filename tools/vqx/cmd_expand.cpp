// vqx expand: one compressed item, expanded the way the viewer reads its settings record, directory
// and embedded library.
#include <cstdio>
#include <limits>

#include "base/stream.h"
#include "compress/expander.h"
#include "tools/vqx/args.h"
#include "tools/vqx/commands.h"

namespace vqx::tool {

int RunExpand(const CommandArgs& words)
{
    Args args(words, {"-o", "--key"}, {});
    args.ExpectPositional(1, 1);
    const auto key = static_cast<int32_t>(args.Number("--key", 0, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));

    base::FileStream source(args.Positional()[0], base::FileMode::OpenRead);
    base::MemoryStream expanded;
    compress::Expander expander;
    expander.Key = key;
    // Into memory first: a failed item leaves no half-written output behind.
    expander.ExpandItem(expanded, source);

    if (args.Has("-o")) {
        base::FileStream out(args.Value("-o"), base::FileMode::Create);
        out.WriteBuffer(expanded.Memory(), expanded.Bytes().size());
    } else if (!expanded.Bytes().empty() &&
               std::fwrite(expanded.Memory(), 1, expanded.Bytes().size(), stdout) != expanded.Bytes().size()) {
        std::fprintf(stderr, "vqx expand: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

}  // namespace vqx::tool
