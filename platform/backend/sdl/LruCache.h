// A map that keeps the most recently used entries within a bound on their number and on their summed
// cost (bytes of pixels, say), dropping the least recently used ones first.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace engine {

template <class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
public:
    LruCache(std::size_t maxEntries, std::size_t maxCost) : maxEntries(maxEntries), maxCost(maxCost) {}
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    // The value for `key`, now the most recently used, or nullptr.
    Value* Find(const Key& key) {
        auto found = index.find(key);
        if (found == index.end()) return nullptr;
        order.splice(order.begin(), order, found->second);
        return &found->second->value;
    }

    // Whether `key` has a value, leaving the order of use as it is.
    bool Contains(const Key& key) const { return index.contains(key); }

    // Removes the value for `key` and hands it over; nothing when there is none.
    std::optional<Value> Take(const Key& key) {
        auto found = index.find(key);
        if (found == index.end()) return std::nullopt;
        std::optional<Value> value(std::move(found->second->value));
        totalCost -= found->second->cost;
        order.erase(found->second);
        index.erase(found);
        return value;
    }

    // Stores `value` (replacing any value for the key) and evicts the least recently used entries until
    // the bounds hold again. The new entry itself is always kept, even when it alone exceeds the cost
    // bound, so the caller can use what it just made.
    Value& Insert(Key key, Value value, std::size_t cost) {
        if (auto found = index.find(key); found != index.end()) {
            totalCost -= found->second->cost;
            order.erase(found->second);
            index.erase(found);
        }
        order.push_front(Entry{key, std::move(value), cost});
        index.emplace(std::move(key), order.begin());
        totalCost += cost;
        while (order.size() > 1 && (order.size() > maxEntries || totalCost > maxCost)) {
            totalCost -= order.back().cost;
            index.erase(order.back().key);
            order.pop_back();
        }
        return order.front().value;
    }

    void Clear() {
        index.clear();
        order.clear();
        totalCost = 0;
    }

    std::size_t Count() const { return order.size(); }
    std::size_t Cost() const { return totalCost; }
    std::size_t MaxCost() const { return maxCost; }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };

    std::size_t maxEntries;
    std::size_t maxCost;
    std::size_t totalCost = 0;
    std::list<Entry> order;  // most recently used first
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index;
};

}  // namespace engine
