#include "xml/XmlDtdCache.h"

#include <list>
#include <mutex>
#include <unordered_map>

namespace VornCommon {

namespace {

// Enough for the DTDs a process meets again and again (each a few to some hundred KB), and
// small next to what a long run of documents with DTDs of their own would otherwise pile up.
constexpr size_t kDefaultCapacity = 16u * 1024 * 1024;

struct Entry {
    std::u16string key;
    std::shared_ptr<const XmlDtdEntities> dtd;
    size_t bytes;
};

struct Cache {
    std::mutex mutex;
    std::list<Entry> order; // most recently used first
    std::unordered_map<std::u16string, std::list<Entry>::iterator> entries;
    size_t bytes = 0;
    size_t capacity = kDefaultCapacity;

    void evictDownTo(size_t limit) {
        while (bytes > limit && !order.empty()) {
            bytes -= order.back().bytes;
            entries.erase(order.back().key);
            order.pop_back();
        }
    }
};

Cache& cache() {
    static Cache* c = new Cache(); // lives as long as the process: parsers on any thread use it
    return *c;
}

// What an entry holds, in bytes: its texts and the bookkeeping around them.
size_t footprint(const std::u16string& key, const XmlDtdEntities& dtd) {
    constexpr size_t kEntryOverhead = 128;
    size_t n = kEntryOverhead + 2 * key.size() * sizeof(char16_t); // the key is held twice
    for (const auto* list : {&dtd.general, &dtd.parameter})
        for (const XmlDtdEntities::Entity& e : *list)
            n += sizeof e + (e.name.size() + e.text.size() + e.systemId.size()) * sizeof(char16_t);
    return n;
}

} // namespace

std::shared_ptr<const XmlDtdEntities> XmlDtdCache::find(const std::u16string& key) {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.mutex);
    auto it = c.entries.find(key);
    if (it == c.entries.end()) return nullptr;
    c.order.splice(c.order.begin(), c.order, it->second);
    return it->second->dtd;
}

std::shared_ptr<const XmlDtdEntities>
XmlDtdCache::store(const std::u16string& key, std::shared_ptr<const XmlDtdEntities> dtd) {
    if (!dtd) return dtd;
    const size_t bytes = footprint(key, *dtd);
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.mutex);
    auto it = c.entries.find(key);
    if (it != c.entries.end()) {
        c.order.splice(c.order.begin(), c.order, it->second);
        return it->second->dtd;
    }
    // A DTD larger than the whole cache is used once and not kept.
    if (bytes > c.capacity) return dtd;
    c.evictDownTo(c.capacity - bytes);
    c.order.push_front(Entry{key, dtd, bytes});
    c.entries.emplace(key, c.order.begin());
    c.bytes += bytes;
    return dtd;
}

void XmlDtdCache::clear() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.mutex);
    c.entries.clear();
    c.order.clear();
    c.bytes = 0;
}

size_t XmlDtdCache::size() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.mutex);
    return c.entries.size();
}

size_t XmlDtdCache::bytes() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.mutex);
    return c.bytes;
}

size_t XmlDtdCache::setCapacity(size_t bytes) {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.mutex);
    const size_t old = c.capacity;
    c.capacity = bytes;
    c.evictDownTo(bytes);
    return old;
}

} // namespace VornCommon
