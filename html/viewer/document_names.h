#pragma once

#include <string>
#include <utility>

// How the viewer takes apart the names of the documents it shows: an anchor after "#", the extension,
// and the full path of a file of this host.
namespace vqx::html {

// The part of name before its first "#", and "#" with the rest (empty when there is none).
std::pair<std::string, std::string> SplitAnchor(const std::string& name);

// The extension from the last dot after the last separator ("/", "\" or ":"), lower-cased, cut to at most
// five characters; empty when there is none.
std::string LowerExtension(const std::string& name);

// A file name of this host made absolute from the current folder, its "." and ".." steps resolved; the
// name itself when the current folder cannot be read.
std::string FullHostPath(const std::string& name);

}  // namespace vqx::html
