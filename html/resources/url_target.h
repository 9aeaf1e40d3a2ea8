#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vqx::html {

// A link destination: an address and the name of the frame it is meant for.
struct UrlTarget {
    std::string Url;
    std::string Target;

    // Replaces each field whose argument is given; an absent argument leaves its field as it is.
    void Assign(std::optional<std::string_view> url, std::optional<std::string_view> target)
    {
        if (url)
            Url.assign(*url);
        if (target)
            Target.assign(*target);
    }
    void Clear()
    {
        Url.clear();
        Target.clear();
    }
    // A text run is part of a link exactly when its Url is not empty.
    bool IsLink() const { return !Url.empty(); }
};

}  // namespace vqx::html
