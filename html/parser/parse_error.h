#pragma once

#include "base/exception.h"

namespace vqx::html {

// The source cannot be read as HTML any further (it ends inside a comment). What was built from it up
// to that point stays.
class ParseError : public base::Exception {
public:
    using Exception::Exception;
};

}  // namespace vqx::html
