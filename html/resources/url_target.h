#pragma once

#include <deque>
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

// The link destinations of a document's text, each at a place of its own that stays as long as the
// list: text runs point at them instead of each holding a copy. A link that goes on in the next
// section is the last one kept, and is found again instead of kept twice.
class LinkTargets {
public:
    const UrlTarget& Keep(const UrlTarget& link)
    {
        if (startsNew_ || targets_.empty() || targets_.back().Url != link.Url || targets_.back().Target != link.Target)
            targets_.push_back(link);
        startsNew_ = false;
        return targets_.back();
    }
    // The next link kept is one of its own even where it goes to where the last one went: the
    // keyboard's focus and a screen reader tell two links apart by their places.
    void StartNew() { startsNew_ = true; }
    size_t Count() const { return targets_.size(); }

private:
    std::deque<UrlTarget> targets_;
    bool startsNew_ = false;
};

}  // namespace vqx::html
