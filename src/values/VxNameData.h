// Private support of the name table: the fixed vocabularies (texts and their read-only hash
// indexes) and the text hash shared by every name index.
#ifndef VORNCOMMON_SRC_VALUES_VXNAMEDATA_H
#define VORNCOMMON_SRC_VALUES_VXNAMEDATA_H

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <unicode/unistr.h>

#include <vorncommon/values/VxName.h>

namespace VornCommon {
namespace NameData {

/// Texts by value; entry 0 is the empty name.
extern const char* const kBuiltinNameTexts[VX_NAME_BUILTIN_COUNT + 1];
extern const char* const kMathMLNameTexts[MATHML_NAME_COUNT + 1];
extern const char* const kSVGNameTexts[SVG_NAME_COUNT + 1];

/// Hash of a UTF-16 text. Every name index uses this one function, so a lookup that falls
/// through from the built-in index to a run-time table hashes the text once.
inline uint64_t hashText(const char16_t* p, int32_t n) {
    constexpr uint64_t kMul = 0xff51afd7ed558ccdull;
    uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(static_cast<uint32_t>(n));
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    size_t bytes = static_cast<size_t>(n) * 2;
    while (bytes >= 8) {
        uint64_t w;
        std::memcpy(&w, b, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 32;
        b += 8;
        bytes -= 8;
    }
    if (bytes) {
        uint64_t w = 0;
        std::memcpy(&w, b, bytes);
        h = (h ^ w) * kMul;
        h ^= h >> 32;
    }
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    return h;
}

/// A fixed vocabulary: its texts by value and a read-only open-addressing index from text to
/// value, built once and then read without locking.
class StaticNameIndex {
public:
    StaticNameIndex(const char* const* texts, int32_t count);
    StaticNameIndex(const StaticNameIndex&) = delete;
    StaticNameIndex& operator=(const StaticNameIndex&) = delete;

    /// The value of a non-empty text with hash `h`, 0 when absent (or after clearIndex()).
    int32_t find(const char16_t* p, int32_t n, uint64_t h) const {
        if (!m_live.load(std::memory_order_relaxed)) return 0;
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        for (uint64_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (s.value == 0) return 0;
            if (s.tag == tag && s.length == static_cast<uint32_t>(n) &&
                std::memcmp(m_pool.data() + m_offsets[s.value], p, static_cast<size_t>(n) * 2) == 0)
                return s.value;
        }
    }
    int32_t find(const UnicodeString& text) const {
        const int32_t n = text.length();
        const char16_t* p = text.getBuffer(); // null while the caller has the buffer open
        if (n == 0 || !p) return 0;
        return find(p, n, hashText(p, n));
    }
    /// The text of a value, the empty string outside 1..count.
    const UnicodeString& string(int32_t value) const {
        return (value >= 1 && value <= m_count) ? m_strings[value] : m_strings[0];
    }
    int32_t count() const { return m_count; }
    /// Text lookups find nothing from now on; the texts by value stay.
    void clearIndex() { m_live.store(false, std::memory_order_relaxed); }

private:
    struct Slot {
        uint32_t tag;
        uint16_t length;
        uint16_t value; // 0: empty slot
    };

    int32_t m_count;
    std::unique_ptr<UnicodeString[]> m_strings;
    std::vector<char16_t> m_pool;    // all texts back to back
    std::vector<uint32_t> m_offsets; // start of each value's text in m_pool
    std::vector<Slot> m_slots;
    uint64_t m_mask = 0;
    std::atomic<bool> m_live{true};
};

/// The built-in, MathML and SVG vocabularies, built on first use (and at load).
StaticNameIndex& builtinNames();
StaticNameIndex& mathMLNames();
StaticNameIndex& svgNames();

} // namespace NameData
} // namespace VornCommon

#endif
