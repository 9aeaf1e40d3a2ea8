/*
 * Sorts the words of one command into positional arguments, option values and flags, which the
 * command then asks for by name. The constructor does this in one pass and stores each option
 * under its declared spelling, so later lookups need an exact key. Bad input leaves as a
 * UsageError, from the constructor or afterwards from Number and ExpectPositional.
 */
#include "tools/vqx/args.h"

#include <charconv>

#include "base/short_text.h"

namespace vqx::tool {

namespace {

// Long options are matched without regard to ASCII case, as the fields of document.ini are
// (--homepage is --HomePage); short ones keep their case (-C is not -c).
const std::string* FindOption(const std::set<std::string>& declared, const std::string& name)
{
    if (!name.starts_with("--")) {
        auto it = declared.find(name);
        return it == declared.end() ? nullptr : &*it;
    }
    // A set finds exact spellings only, so this walks it. The declared spelling is returned, not
    // the typed one: --KEY=5 is stored under --key, where Value looks for it.
    for (const std::string& option : declared)
        if (base::SameTextAscii(option, name))
            return &option;
    return nullptr;
}

// What an unknown or misused option is called in a message: its name alone, never a value written
// with it, since that may be a password.
std::string ShownName(const std::string& word)
{
    if (word.starts_with("--"))
        return word.substr(0, word.find('='));
    return word.substr(0, 2);
}

}  // namespace

Args::Args(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
           const std::set<std::string>& flags)
{
    bool onlyPositional = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (onlyPositional || word.size() < 2 || word[0] != '-') {
            positional_.push_back(word);
            continue;
        }
        if (word == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = word, value;
        bool inlineValue = false;
        // Splits at the first =, so --key=a=b gives a=b and --key= an empty value. A short option
        // is not split.
        if (auto eq = word.find('='); word.starts_with("--") && eq != std::string::npos) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
            inlineValue = true;
        }
        if (const std::string* option = FindOption(valueOptions, name)) {
            if (!inlineValue) {
                if (i + 1 >= words.size())
                    throw UsageError("option " + *option + " needs a value");
                // The next word is the value whatever it looks like, even -- or another option;
                // moving i on keeps it from being read twice.
                value = words[++i];
            }
            // Equal keys stay in the order they were added, on which Value and Values rely.
            values_.emplace(*option, value);
        } else if (const std::string* flag = FindOption(flags, name)) {
            if (inlineValue)
                throw UsageError("option " + *flag + " takes no value");
            flags_.insert(*flag);
        } else {
            throw UsageError("unknown option " + ShownName(word));
        }
    }
}

std::string Args::Value(const std::string& option, const std::string& fallback) const
{
    auto range = values_.equal_range(option);
    if (range.first == range.second)
        return fallback;
    return std::prev(range.second)->second;  // the last one given wins
}

std::vector<std::string> Args::Values(const std::string& option) const
{
    std::vector<std::string> result;
    auto range = values_.equal_range(option);
    for (auto it = range.first; it != range.second; ++it)
        result.push_back(it->second);
    return result;
}

int64_t Args::Number(const std::string& option, int64_t fallback, int64_t min, int64_t max) const
{
    // The fallback is returned without a range check.
    if (!values_.count(option))
        return fallback;
    std::string text = Value(option);
    int64_t value = 0;
    // Parsing stops at the first character that is no digit, so 12x is caught by end; an empty
    // text or an overflow is caught by ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError("option " + option + " needs a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max));
    return value;
}

void Args::ExpectPositional(size_t min, size_t max) const
{
    if (positional_.size() < min)
        throw UsageError("too few arguments");
    // Here positional_[max] exists and is the first word too many.
    if (positional_.size() > max)
        throw UsageError("unexpected argument \"" + positional_[max] + "\"");
}

}  // namespace vqx::tool
