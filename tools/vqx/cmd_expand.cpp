// vqx expand: one compressed item, expanded the way the viewer reads its settings record, directory
// and embedded library.
#include <limits>

#include "base/stream.h"
#include "compress/expander.h"
#include "tools/vqx/args.h"
#include "tools/vqx/commands.h"
#include "tools/vqx/output_stream.h"

namespace vqx::tool {

int RunExpand(const CommandArgs& words)
{
    Args args(words, {"-o", "--key"}, {});
    args.ExpectPositional(1, 1);
    const auto key = static_cast<int32_t>(args.Number("--key", 0, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));

    base::FileStream source(args.Positional()[0], base::FileMode::OpenRead);
    compress::Expander expander;
    expander.Key = key;
    // The bytes go out as they are expanded. A file named with -o appears only when the whole item
    // expanded and checked; on standard output a failure shows in the message and the exit code.
    auto expand = [&](base::Stream& out) { expander.ExpandItem(out, source); };
    if (args.Has("-o"))
        WriteOutputFile(args.Value("-o"), expand);
    else
        WriteStdout(expand);
    return 0;
}

}  // namespace vqx::tool
