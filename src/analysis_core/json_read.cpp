#include "analysis_core/json_read.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "analysis_core/errors.hpp"

namespace analysis_core {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// An ordered object, and the vector of its members in file order underneath: the
// reader appends to it directly.
using Object = ordered_json::object_t;
using Members = Object::Container;

// Up to this many keys an object finds a key by walking its members; past it, through
// a hash index. The library's own insert always walks, which makes an object of n keys
// cost n² to read.
constexpr std::size_t WALKED_KEYS = 32;

// The positions of an open object's members by the hashes of their keys, in an
// open-addressed table: a look-up mostly reads one cache line, where a node-based set
// chases a pointer into memory the size of the object.
class KeyIndex {
  public:
    explicit KeyIndex(const Members& members) {
        for (std::size_t i = 0; i < members.size(); ++i) insert(members, i);
    }

    /// Adds the member at `at` and returns `at`, or returns the position of a member of
    /// the same key already there, which wins.
    std::size_t insert(const Members& members, std::size_t at) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        const std::size_t hash = std::hash<std::string>{}(members[at].first);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.position == EMPTY) {
                slot = {hash, at};
                ++used_;
                return at;
            }
            if (slot.hash == hash && members[slot.position].first == members[at].first)
                return slot.position;
        }
    }

  private:
    struct Slot {
        std::size_t hash = 0;
        std::size_t position = EMPTY;
    };
    static constexpr std::size_t EMPTY = static_cast<std::size_t>(-1);

    // Twice the slots, at most half of them used; the stored hashes place them again.
    void grow() {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.position == EMPTY) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].position != EMPTY) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// Builds the document as the library's own parser does, with the same result for a
// key given twice (its first place, its last value), in time that grows with the
// text, and refuses nesting deeper than JSON_MAX_DEPTH before making room for it.
class Builder final : public nlohmann::json_sax<ordered_json> {
  public:
    ordered_json take() { return std::move(root_); }
    bool too_deep() const { return too_deep_; }
    const std::string& error() const { return error_; }

    bool null() override { return place(nullptr); }
    bool boolean(bool value) override { return place(value); }
    bool number_integer(number_integer_t value) override { return place(value); }
    bool number_unsigned(number_unsigned_t value) override { return place(value); }
    bool number_float(number_float_t value, const string_t&) override { return place(value); }
    bool string(string_t& value) override { return place(std::move(value)); }
    bool binary(binary_t& value) override { return place(ordered_json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(ordered_json::object()); }
    bool start_array(std::size_t) override { return open(ordered_json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        Open& top = open_.back();
        Members& members = top.value->get_ref<Object&>();
        std::optional<std::size_t> before;
        if (!top.index) {
            for (std::size_t i = 0; i < members.size() && !before; ++i)
                if (members[i].first == key) before = i;
        }
        if (!before) {
            members.emplace_back(std::move(key), nullptr);
            const std::size_t added = members.size() - 1;
            if (top.index) {
                if (const std::size_t at = top.index->insert(members, added); at != added) {
                    members.pop_back();
                    before = at;
                }
            } else if (members.size() > WALKED_KEYS) {
                top.index.emplace(members);
            }
        }
        slot_ = &members[before.value_or(members.size() - 1)].second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const ordered_json::exception& e) override {
        error_ = e.what();
        return false;
    }

  private:
    struct Open {
        ordered_json* value;
        std::optional<KeyIndex> index;  ///< objects past WALKED_KEYS only
    };

    // Puts a value where the document expects the next one and returns it.
    ordered_json* put(ordered_json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        ordered_json& top = *open_.back().value;
        if (top.is_array()) {
            auto& items = top.get_ref<ordered_json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }
    bool place(ordered_json&& value) {
        put(std::move(value));
        return true;
    }
    // A container stays where it was put while it is open: its parent takes nothing
    // else until it is closed.
    bool open(ordered_json&& container) {
        if (open_.size() >= static_cast<std::size_t>(JSON_MAX_DEPTH)) {
            too_deep_ = true;
            return false;
        }
        open_.push_back({put(std::move(container)), std::nullopt});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    ordered_json root_;
    std::vector<Open> open_;
    ordered_json* slot_ = nullptr;  ///< the member whose key came last
    bool too_deep_ = false;
    std::string error_;
};

}  // namespace

ordered_json parse_json(std::string_view text, std::string_view what,
                        const std::filesystem::path& path) {
    Builder builder;
    if (ordered_json::sax_parse(text, &builder)) return builder.take();
    std::string reason;
    if (builder.too_deep()) {
        reason = fmt::format("arrays and objects nest deeper than {} levels", JSON_MAX_DEPTH);
    } else {
        // The library's own tag ("[json.exception.parse_error.101] ") means nothing to a user.
        reason = builder.error();
        if (const auto end = reason.find("] ");
            reason.starts_with("[json.exception") && end != std::string::npos)
            reason.erase(0, end + 2);
    }
    throw ValueError(fmt::format("The {} {} is not valid JSON: {}", what, path.string(), reason));
}

// The recursion is as deep as the document, which parse_json has bounded.
json sorted_json(ordered_json&& value) {
    switch (value.type()) {
        case json::value_t::object: {
            json out = json::object();
            // The sorting comes from the target type, whose objects order their members by key, so
            // inserting in file order is enough.
            for (auto it = value.begin(); it != value.end(); ++it)
                out[it.key()] = sorted_json(std::move(*it));
            return out;
        }
        case json::value_t::array: {
            json out = json::array();
            out.get_ref<json::array_t&>().reserve(value.size());
            for (auto& item : value) out.push_back(sorted_json(std::move(item)));
            return out;
        }
        case json::value_t::string:
            return std::move(value.get_ref<std::string&>());
        case json::value_t::boolean:
            return value.get<bool>();
        // Signed, unsigned and floating numbers are copied as their own kind, so a large unsigned
        // value is not forced through int64 and 15.0 does not become an integer.
        case json::value_t::number_integer:
            return value.get<std::int64_t>();
        case json::value_t::number_unsigned:
            return value.get<std::uint64_t>();
        case json::value_t::number_float:
            return value.get<double>();
        case json::value_t::binary:
            return json::binary(std::move(value.get_binary()));
        case json::value_t::null:
        case json::value_t::discarded:
            break;
    }
    // Null and discarded values both end up as null.
    return nullptr;
}

}  // namespace analysis_core
