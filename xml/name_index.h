// Records of one kind by name, for a kind that files hold by the thousand.
// The records stay in the order they were added, each in its own allocation,
// with a copy of every name in one block; the index beside them is one
// open-addressed block of slots, each a name's hash and its place, so that a
// lookup reads one slot and, for the name that matches, its units beside the
// others: a tree or a chained hash would walk nodes scattered over the heap,
// a cache miss at each, for every key a view names.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The hash of a name, four units at a time.
inline uint32_t nameHash(std::u16string_view s) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    uint64_t w = 0;
    std::memcpy(&w, s.data() + i, (s.size() - i) * sizeof(char16_t));
    h = (h ^ w) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    return static_cast<uint32_t>(h) ^ static_cast<uint32_t>(h >> 32);
}

// Each record's name (a member `name` that converts to std::u16string_view)
// never changes while the record is held. The first record of a name stays
// in force.
template <class T>
class C_NameIndex {
public:
    size_t size() const { return entries_.size(); }
    // Room for n records in all, so that adding them moves nothing.
    void reserve(size_t n) {
        entries_.reserve(n);
        size_t want = kMinSlots;
        while (want < 2 * n) want *= 2;
        if (want > slots_.size()) rehash(want);
    }
    void clear() {
        slots_.clear();
        entries_.clear();
        units_.clear();
    }
    // Adds the record unless its name is taken; answers whether it was added.
    bool add(std::unique_ptr<T> record) {
        if (2 * (entries_.size() + 1) > slots_.size()) rehash(slots_.empty() ? kMinSlots : 2 * slots_.size());
        const std::u16string_view name = record->name;
        const uint32_t hash = nameHash(name);
        Slot* slot = probe(name, hash);
        if (slot->entry) return false;
        *slot = {hash, static_cast<uint32_t>(entries_.size() + 1)};
        entries_.push_back({units_.size(), name.size(), std::move(record)});
        units_.append(name);
        return true;
    }
    // Each record, in the order it was added.
    template <class Visit>
    void forEach(Visit visit) const {
        for (const Entry& e : entries_) visit(*e.record);
    }
    // The record of that name, or null.
    T* find(std::u16string_view name) const {
        if (slots_.empty()) return nullptr;
        const Slot* slot = probe(name, nameHash(name));
        return slot->entry ? entries_[slot->entry - 1].record.get() : nullptr;
    }

private:
    struct Slot {
        uint32_t hash;
        uint32_t entry;  // from 1; 0: free
    };
    // Where the name's units stand in units_: records of the same file are
    // often looked up in the order they were added, and their names follow
    // one another there.
    struct Entry {
        size_t offset;
        size_t size;
        std::unique_ptr<T> record;
    };
    static constexpr size_t kMinSlots = 16;

    // The slot of the name, or the free slot where it would go.
    const Slot* probe(std::u16string_view name, uint32_t hash) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (!s.entry) return &s;
            if (s.hash != hash) continue;
            const Entry& e = entries_[s.entry - 1];
            if (e.size == name.size() &&
                std::memcmp(units_.data() + e.offset, name.data(), name.size() * sizeof(char16_t)) == 0)
                return &s;
        }
    }
    Slot* probe(std::u16string_view name, uint32_t hash) {
        return const_cast<Slot*>(static_cast<const C_NameIndex*>(this)->probe(name, hash));
    }

    void rehash(size_t count) {
        std::vector<Slot> old(count, Slot{0, 0});
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.entry) continue;
            size_t i = s.hash & mask;
            while (slots_[i].entry) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;  // a power of two of them, at most half in use
    std::vector<Entry> entries_;
    std::u16string units_;  // every name, one after the other
};

template <class T>
T* findByName(const C_NameIndex<T>& index, std::u16string_view name) {
    return index.find(name);
}

template <class T>
bool addByName(C_NameIndex<T>& index, std::unique_ptr<T> record) {
    return index.add(std::move(record));
}
